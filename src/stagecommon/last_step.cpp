// The last step lift platform: see last_step.h.
#include "src/stagecommon/last_step.h"

#include <cstring>
#include <iterator>

#include "platform/crt.h"
#include "port/vx_immediate.h"
#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/comobj.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/step_motion.h"
#include "src/stagecommon/step_node.h"

namespace {

constexpr const char* kLastStepNames[] = {
    "LastStepPlatform", "LastStepBarLeft", "LastStepBarRight",    "LastStepMesh",
    "LastStepTexlist",  "LastStepGlow",    "LastStepGlowTexlist",
};
static_assert(std::size(kLastStepNames) == kLastStepDataCount, "every item has its name");

constexpr uint32_t kLastStepTextures = 11;
constexpr uint32_t kLastStepDrawBits = 0x2400u;
constexpr uint16_t kLastStepNearFlag = 0x100;
// The side bars' rest offsets in the platform's frame.
constexpr float kLastStepBarX = 10.75f, kLastStepBarY = -4.0f;
// The collision mesh's radius as built (the platform's when its template is missing).
constexpr float kLastStepMeshRadius = 32.66f;
// Stage 27's collision child: a cube under the platform's floor.
const CollisionShape kLastStepFloorShape = {0, kShapeBox, 0x77, 0, 0, {0.0f, -6.0f, 0.0f}, 15.0f, 5.0f, 15.0f, 0, 0, 0};
// Stage 27's hold while the lift moves, and the hold that lets go next frame.
constexpr int32_t kLastStepLiftHoldCap = 64;
// Stage 27's lift waits while its bars close or open.
constexpr int32_t kLastStepBarsBusyFrom = 1, kLastStepBarsBusyTo = 29;

float LastStepRangeSquared(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kLastStepRangeSquared;
}

// The light marker child (stage 27): the child that is not the collision object.
Task* MarkerChild(Task* task) { return StepChildWithExec(task, &ComObjExec, false); }

// Whether a player's body touched the child's collision in the last pass.
bool PlayerTouches(const Task* child) {
    if (child == nullptr || child->objectWork == nullptr || child->objectWork->collision == nullptr) return false;
    const CollisionRecord* r = child->objectWork->collision;
    const int32_t n = r->hitCount < kCollisionHits ? r->hitCount : kCollisionHits;
    for (int32_t i = 0; i < n; ++i) {
        const Task* partner = r->hits[i].partner;
        if (partner == nullptr) continue;
        for (int32_t p = 0; p < 2; ++p)
            if (PlayerObjectWorks[p] != nullptr && partner->objectWork == PlayerObjectWorks[p]) return true;
    }
    return false;
}

void DrawNode(const VxObject* node, float hx, float hy, float hz, uint32_t colour) {
    if (node != nullptr && node->model.get() != nullptr) {
        epDrawModel(const_cast<VxObject*>(node)->meshModel());
    } else {
        vxDrawPlainBox3D(hx, hy, hz, colour);
    }
}

void Release(ObjectWork* o, const LastStepWork* w) {
    o->nextAction = static_cast<uint8_t>(o->nextAction & ~kStepMotionCaptured);
    const float y = o->pos.y + w->bob + w->copy->releaseRise;
    SetPlayerPosition(0, o->pos.x, y, o->pos.z);
    RequestPlayerAction(0, kLastStepReleaseAction, 0);
    // Stage 27 sets the place again after the action, which may move the body.
    if (w->copy->reactorStands == nullptr) SetPlayerPosition(0, o->pos.x, y, o->pos.z);
}

void Hold(const ObjectWork* o, const LastStepWork* w) {
    ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr) return;
    RequestPlayerAction(0, kLastStepHoldAction, 0);
    const VxVector target = {o->pos.x, o->pos.y + w->bob + 1.0f, o->pos.z};
    SetPlayerPosition(0, target.x + 0.35f * (player->pos.x - target.x), target.y + 0.35f * (player->pos.y - target.y),
                      target.z + 0.35f * (player->pos.z - target.z));
    const int16_t d = static_cast<int16_t>(-16384 - player->ang.y - o->ang.y);
    player->ang.y += crt::FloatToInt(0.35f * static_cast<float>(d));
}

}  // namespace

const char* LastStepDataName(LastStepData item) {
    const int32_t i = int32_t(item);
    return i >= 0 && i < kLastStepDataCount ? kLastStepNames[i] : nullptr;
}

const void* LastStepDataOverride24[kLastStepDataCount] = {};
const void* LastStepDataOverride27[kLastStepDataCount] = {};

StageItemFinds<LastStepData>& LastStepFinds24() {
    static StageItemFinds<LastStepData> finds("korvaleStg24", "stage 24's last step", kLastStepNames,
                                              kLastStepDataCount, LastStepDataOverride24);
    return finds;
}

StageItemFinds<LastStepData>& LastStepFinds27() {
    static StageItemFinds<LastStepData> finds("korvaleStg27", "stage 27's last step", kLastStepNames,
                                              kLastStepDataCount, LastStepDataOverride27);
    return finds;
}

LastStepWork* LastStepWorkOf(Task* task) {
    if (task == nullptr || task->destructor != &ObjectLastStepDestroy) return nullptr;
    return reinterpret_cast<LastStepWork*>(task->velocityWork);
}

Task* LastStepCollisionChild(Task* task) { return StepChildWithExec(MarkerChild(task), &ComObjExec, true); }

void LoadLastStepCopy(Task* task, const LastStepCopy* copy) {
    if (task == nullptr || copy == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    if (CheckRangeOut(task, LastStepRangeSquared(task)) != 0) return;
    auto* w = static_cast<LastStepWork*>(AllocTagged(sizeof(LastStepWork), __FILE__, __LINE__));
    if (w == nullptr) return;  // tried again next frame
    std::memset(w, 0, sizeof *w);
    FreeTaskVelocityWork(task);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    w->copy = copy;
    task->exec = &ObjectLastStepExec;
    task->display = &ObjectLastStepDisplay;
    task->destructor = &ObjectLastStepDestroy;
    o->action = 0;
    o->nextAction = 0;
    TaskSpareWord32(task, 1) = 0;
    const StepMotionParams p = StepMotionParamsOf(*o);
    w->start = o->pos;
    w->end = StepMotionEndPoint(p, w->start);
    SetUpStepNode(task, w->node, StepCollisionTemplate(*copy->finds, int32_t(LastStepData::Mesh)), 0, p.facing, o->pos);
    if (copy->attachMarker != nullptr) {
        if (Task* marker = copy->attachMarker(task)) {
            if (marker->objectWork != nullptr) marker->objectWork->pos = {o->pos.x, o->pos.y + 5.0f, o->pos.z};
            if (Task* box = CreateChildCollisionObject(marker, &kLastStepFloorShape, 1, 0)) {
                box->objectWork->pos = o->pos;
                box->objectWork->ang = {0, p.facing, 0};
            }
        }
    }
}

void ObjectLastStepExec(Task* task) {
    if (CheckRangeOut(task, LastStepRangeSquared(task)) != 0) return;
    LastStepWork* w = LastStepWorkOf(task);
    ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr) return;
    const LastStepCopy& copy = *w->copy;
    const bool reactorRule = copy.reactorStands != nullptr;
    const StepMotionParams p = StepMotionParamsOf(*o);
    uint32_t& idle = TaskSpareWord32(task, 1);
    Task* box = LastStepCollisionChild(task);

    bool standing = IsPlayerStandingOnTask(0, task) != 0;
    if (!reactorRule) {
        standing = standing || PlayerTouches(box);
        if ((o->nextAction & (kStepMotionMoving | kStepMotionCaptured)) != 0) standing = false;
    }
    if (copy.hums) PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, kLastStepHumEffect, 1, 0, 120);
    if (reactorRule) {
        if (copy.reactorStands() != 0) {
            if (w->reactor < kLastStepReactorCap) ++w->reactor;
        } else if (w->reactor > 0) {
            --w->reactor;
        }
    }
    // Stage 24's bit 8: the capture follows the platform's own motion.
    const bool motionRule = (o->ang.x & 0x100) != 0;

    if ((o->nextAction & kStepMotionCaptured) != 0) {
        const bool moving = (o->nextAction & kStepMotionMoving) != 0;
        const bool ends = !reactorRule || (motionRule ? !moving : w->reactor == 0);
        if (w->hold > kLastStepHoldFrames && ends) Release(o, w);
        else Hold(o, w);
    }
    if ((o->nextAction & kStepMotionCaptured) != 0) {
        if (w->bar < kLastStepBarCap) ++w->bar;
    } else if (w->bar > 0) {
        --w->bar;
    }

    const VxVector old = o->pos;
    const float oldBob = w->bob;
    StepMotionLiftInput lift{};
    lift.standing = standing;
    lift.idle = static_cast<int32_t>(idle);
    lift.standingReturns = true;
    lift.frozen = !reactorRule && w->bar >= kLastStepBarsBusyFrom && w->bar <= kLastStepBarsBusyTo;
    StepMotionState s{o->pos, o->nextAction, w->swing, w->slide};
    const uint32_t events = UpdateStepMotion(p, w->start, w->end, StageFrameCounter, lift, s);
    o->pos = s.pos;
    o->nextAction = s.bits;
    w->swing = s.swing;
    w->slide = s.slide;

    const bool captured = (o->nextAction & kStepMotionCaptured) != 0;
    if (standing || captured) {
        if (!captured) {
            const bool starts = reactorRule ? (motionRule ? (o->nextAction & kStepMotionMoving) != 0 : w->reactor != 0)
                                            : (events & kStepMotionStarted) != 0;
            if (starts) {
                o->nextAction = static_cast<uint8_t>(o->nextAction | kStepMotionCaptured);
                RequestPlayerAction(0, kLastStepHoldAction, 0);
                if (copy.hums) PlaySoundEffect(kLastStepCaptureEffect, 0, 0, 127);
            }
        }
        idle = 0;
        if (!reactorRule && (o->nextAction & kStepMotionCaptured) != 0) {
            if (w->hold < kLastStepLiftHoldCap) ++w->hold;
            // Arrived: let go on the next frame.
            if ((o->nextAction & kStepMotionMoving) == 0) w->hold = kLastStepHoldCap;
        } else if (w->hold < kLastStepHoldCap) {
            ++w->hold;
        }
    } else {
        w->hold = 0;
        if (idle < uint32_t(kLastStepIdleCap)) ++idle;
    }

    w->bobPhase = StepMotionBobPhase(w->start, StageFrameCounter);
    w->bob = StepMotionBob(w->bobPhase);
    const VxVector at = CarryStepRiders(task, w->node, o->pos, w->bob, old, oldBob);
    if (IsPlayerNearPoint(&at, kLastStepNear) != 0) o->flags = static_cast<uint16_t>(o->flags | kLastStepNearFlag);
    else o->flags = static_cast<uint16_t>(o->flags & ~kLastStepNearFlag);

    if (Task* marker = MarkerChild(task); marker != nullptr && marker->objectWork != nullptr)
        marker->objectWork->pos = {o->pos.x, o->pos.y + 5.0f, o->pos.z};
    if (box != nullptr && box->objectWork != nullptr) {
        box->objectWork->pos = at;
        box->objectWork->ang = {0, o->ang.y, 0};
    }
}

void ObjectLastStepDisplay(Task* task) {
    LastStepWork* w = LastStepWorkOf(task);
    const ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr) return;
    StageItemFinds<LastStepData>& finds = *w->copy->finds;
    VxTexlist* texlist = finds.Texlist(LastStepData::Texlist, kLastStepTextures);
    if (texlist != nullptr) vxSetTexlist(texlist);
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y + w->bob, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    VxDrawFlags |= kLastStepDrawBits;
    DrawNode(finds.MeshNode(LastStepData::Platform), 15.0f, 2.0f, 15.0f, 0xFF8890A0u);
    if (w->copy->glow) {
        if (VxTexlist* glowList = finds.Texlist(LastStepData::GlowTexlist, 1)) vxSetTexlist(glowList);
        if (const VxObject* glow = finds.MeshNode(LastStepData::Glow); glow != nullptr) {
            VxFogOffScope fogOff;
            epDrawModel(const_cast<VxObject*>(glow)->meshModel());
        }
        if (texlist != nullptr) vxSetTexlist(texlist);
    }
    if (w->bar > 0) {
        float s = static_cast<float>(w->bar) / 30.0f;
        if (s > 2.0f) s = 2.0f;
        const VxObject* bars[2] = {finds.MeshNode(LastStepData::BarLeft), finds.MeshNode(LastStepData::BarRight)};
        for (int32_t i = 0; i < 2; ++i) {
            const float side = i == 0 ? -1.0f : 1.0f;
            float x = side * kLastStepBarX, y = kLastStepBarY + 4.0f * s;
            if (s > 1.0f) {
                y = 0.0f;
                x -= side * (s - 1.0f) * w->copy->barSlide;
            }
            if (vxPushMatrix() == 0) break;
            vxTranslate(vxCurrentMatrix(), x, y, 0.0f);
            DrawNode(bars[i], 1.0f, 1.5f, 14.0f, 0xFFC0C040u);
            vxPopMatrix();
        }
    }
    VxDrawFlags &= ~kLastStepDrawBits;
    vxPopMatrix();
}

void ObjectLastStepDestroy(Task* task) {
    auto* w = reinterpret_cast<LastStepWork*>(task->velocityWork);
    if (w == nullptr) return;
    if (w->node.model.get() != nullptr) RemoveDynamicCollision(task, &w->node);
    FreeTagged(w, __FILE__, __LINE__);
    task->velocityWork = nullptr;
}
