// The machine stages' step platforms: see step_platforms.h.
#include "src/stagecommon/step_platforms.h"

#include <cmath>
#include <cstring>
#include <iterator>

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

constexpr const char* kStepPlatformNames[] = {
    "StepModel", "StepMesh", "StepTexlist", "StepBModel", "StepBMesh", "StepBTexlist", "StepGlow", "StepGlowTexlist",
};
static_assert(std::size(kStepPlatformNames) == kStepDataCount, "every item has its name");

constexpr uint32_t kStepPlatformDrawBits = 0x2400u;
constexpr uint16_t kStepPlatformNearFlag = 0x100;
constexpr uint8_t kStepPlatformIdleCap = 125;
constexpr uint32_t kStepPlatformTextures = 9;
// The collision meshes' radii as built (used when a template is missing).
constexpr float kStepPlatformRadius[2] = {32.66f, 65.19f};
constexpr float kStepPlatformProximity = 20.0f;  // added to the radius
constexpr float kStepPlatformProximity27 = 80.0f;
// The plain shapes drawn for a missing model.
constexpr float kStepPlainHalf[2][3] = {{20.0f, 3.0f, 20.0f}, {40.0f, 3.0f, 40.0f}};
constexpr uint32_t kStepPlainColour[2] = {0xFF7888A0u, 0xFF98A080u};

// STEP's side walls, and stage 27's floor cube under them.
const CollisionShape kStepWallShapes[3] = {
    {0, kShapeBox, 0x77, 0, 0, {19.0f, 5.5f, 0.0f}, 2.5f, 5.5f, 21.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0, 0, {-19.0f, 5.5f, 0.0f}, 2.5f, 5.5f, 21.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0, 0, {0.0f, -8.0f, 0.0f}, 15.0f, 5.0f, 15.0f, 0, 0, 0},
};

float StepPlatformRangeSquared(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kStepPlatformRangeSquared;
}

StepData ItemOf(int32_t kind, StepData step, StepData stepB) { return kind == 0 ? step : stepB; }

// Stage 27's marker child (the child that is not a collision object).
Task* StepMarker(Task* task, const StepCopy& copy) {
    return copy.attachMarker != nullptr ? StepChildWithExec(task, &ComObjExec, false) : nullptr;
}

bool NearAxis(const VxVector& p) { return std::fabs(p.x) < kStepAxisRadius && std::fabs(p.z) < kStepAxisRadius; }

}  // namespace

const char* StepDataName(StepData item) {
    const int32_t i = int32_t(item);
    return i >= 0 && i < kStepDataCount ? kStepPlatformNames[i] : nullptr;
}

const void* StepDataOverride24[kStepDataCount] = {};
const void* StepDataOverride27[kStepDataCount] = {};

StageItemFinds<StepData>& StepFinds24() {
    static StageItemFinds<StepData> finds("korvaleStg24", "stage 24's steps", kStepPlatformNames, kStepDataCount,
                                          StepDataOverride24);
    return finds;
}

StageItemFinds<StepData>& StepFinds27() {
    static StageItemFinds<StepData> finds("korvaleStg27", "stage 27's steps", kStepPlatformNames, kStepDataCount,
                                          StepDataOverride27);
    return finds;
}

steps::StepWork* StepPlatformWorkOf(Task* task) {
    if (task == nullptr || task->destructor != &ObjectStepPlatformDestroy) return nullptr;
    return reinterpret_cast<steps::StepWork*>(task->velocityWork);
}

Task* StepPlatformCollisionChild(Task* task) {
    steps::StepWork* w = StepPlatformWorkOf(task);
    if (w == nullptr) return nullptr;
    Task* parent = w->copy->attachMarker != nullptr ? StepMarker(task, *w->copy) : task;
    return StepChildWithExec(parent, &ComObjExec, true);
}

void LoadStepCopy(Task* task, const StepCopy* copy, int32_t kind) {
    if (task == nullptr || copy == nullptr || (kind != 0 && kind != 1)) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    if (CheckRangeOut(task, StepPlatformRangeSquared(task)) != 0) return;
    auto* w = static_cast<steps::StepWork*>(AllocTagged(sizeof(steps::StepWork), __FILE__, __LINE__));
    if (w == nullptr) return;  // tried again next frame
    std::memset(w, 0, sizeof *w);
    FreeTaskVelocityWork(task);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    w->copy = copy;
    w->kind = kind;
    task->exec = &ObjectStepPlatformExec;
    task->display = &ObjectStepPlatformDisplay;
    task->destructor = &ObjectStepPlatformDestroy;
    o->action = 0;
    o->nextAction = 0;
    const StepMotionParams p = StepMotionParamsOf(*o);
    w->start = o->pos;
    w->end = StepMotionEndPoint(p, w->start);
    const VxObject* templ =
        StepCollisionTemplate(*copy->finds, int32_t(ItemOf(kind, StepData::StepMesh, StepData::StepBMesh)));
    SetUpStepNode(task, w->node, templ, kVxNodeNoChildren, p.facing, o->pos);
    if (p.mode >= 4) o->character = kStepIdleAtLoad;
    if (kind != 0) return;
    Task* parent = task;
    int32_t shapes = 2;
    if (copy->attachMarker != nullptr) {
        parent = copy->attachMarker(task);
        if (parent == nullptr) return;  // no marker: no walls either
        if (parent->objectWork != nullptr) parent->objectWork->pos = {o->pos.x, o->pos.y + 5.0f, o->pos.z};
        shapes = 3;
    }
    if (Task* walls = CreateChildCollisionObject(parent, kStepWallShapes, shapes, 0)) {
        walls->objectWork->pos = o->pos;
        walls->objectWork->ang = {0, p.facing, 0};
    }
}

void ObjectStepPlatformExec(Task* task) {
    if (CheckRangeOut(task, StepPlatformRangeSquared(task)) != 0) return;
    steps::StepWork* w = StepPlatformWorkOf(task);
    ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr) return;
    const StepCopy& copy = *w->copy;
    const StepMotionParams p = StepMotionParamsOf(*o);
    PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, kStepSoundHum, 1, 0, 120);
    bool standing = IsPlayerStandingOnTask(0, task) != 0;
    if (copy.stage27Rules && PlayerObjectWorks[1] != nullptr) standing = standing || IsPlayerStandingOnTask(1, task);
    const bool axis = copy.stage27Rules && NearAxis(w->start);

    const VxVector old = o->pos;
    const float oldBob = w->bob;
    StepMotionLiftInput lift{};
    lift.standing = standing;
    lift.idle = o->character;
    lift.standingReturns = !axis;
    StepMotionState s{o->pos, o->nextAction, w->swing, w->slide};
    const uint32_t events = UpdateStepMotion(p, w->start, w->end, StageFrameCounter, lift, s);
    o->pos = s.pos;
    o->nextAction = s.bits;
    w->swing = s.swing;
    w->slide = s.slide;
    if (p.mode >= 4) {
        if ((events & kStepMotionStarted) != 0) Vibrate(0, 20, 0, 3);
        if ((events & kStepMotionMoved) != 0)
            PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, kStepSoundMoving, 1, 0, copy.movingFrames);
        if ((events & (kStepMotionArrivedFar | kStepMotionArrivedStart)) != 0) {
            PlaySoundEffect(kStepSoundArrival, 0, 0, 0);
            // A lift going up first plays the late sound only at its far end.
            const bool late = (events & kStepMotionArrivedFar) != 0 || p.mode == 5;
            if (!copy.stage27Rules && late) w->soundCountdown = kStepSoundLateDelay;
        }
    }
    if (standing) o->character = 0;
    else if (o->character < kStepPlatformIdleCap) ++o->character;
    if (w->soundCountdown > 0 && --w->soundCountdown == 0) PlaySoundEffect(kStepSoundLate, 0, 0, 0);

    w->bobPhase = axis ? 0 : StepMotionBobPhase(w->start, StageFrameCounter);
    w->bob = StepMotionBob(w->bobPhase);
    const VxVector at = CarryStepRiders(task, w->node, o->pos, w->bob, old, oldBob);
    float near = kStepPlatformProximity27;
    if (!copy.stage27Rules) {
        const float r = w->node.model.get() != nullptr ? LandModelRadius(&w->node) : kStepPlatformRadius[w->kind];
        near = r + kStepPlatformProximity;
    }
    if (IsPlayerNearPoint(&at, near) != 0) o->flags = static_cast<uint16_t>(o->flags | kStepPlatformNearFlag);
    else o->flags = static_cast<uint16_t>(o->flags & ~kStepPlatformNearFlag);
    if (Task* marker = StepMarker(task, copy); marker != nullptr && marker->objectWork != nullptr)
        marker->objectWork->pos = {o->pos.x, o->pos.y + 5.0f, o->pos.z};
    if (Task* walls = StepPlatformCollisionChild(task); walls != nullptr && walls->objectWork != nullptr) {
        walls->objectWork->pos = at;
        walls->objectWork->ang = {0, o->ang.y, 0};
    }
}

void ObjectStepPlatformDisplay(Task* task) {
    steps::StepWork* w = StepPlatformWorkOf(task);
    const ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr) return;
    StageItemFinds<StepData>& finds = *w->copy->finds;
    const int32_t k = w->kind;
    VxTexlist* texlist =
        finds.Texlist(ItemOf(k, StepData::StepTexlist, StepData::StepBTexlist), k == 0 ? kStepPlatformTextures : 0);
    if (texlist != nullptr) vxSetTexlist(texlist);
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y + w->bob, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    VxDrawFlags |= kStepPlatformDrawBits;
    const VxObject* model = finds.MeshNode(ItemOf(k, StepData::StepModel, StepData::StepBModel));
    if (model != nullptr && model->model.get() != nullptr) {
        epDrawModel(const_cast<VxObject*>(model)->meshModel());
    } else {
        vxDrawPlainBox3D(kStepPlainHalf[k][0], kStepPlainHalf[k][1], kStepPlainHalf[k][2], kStepPlainColour[k]);
    }
    if (w->copy->glow) {
        if (VxTexlist* glowList = finds.Texlist(StepData::GlowTexlist, 1)) vxSetTexlist(glowList);
        if (const VxObject* glow = finds.MeshNode(StepData::Glow); glow != nullptr) {
            VxFogOffScope fogOff;
            epDrawModel(const_cast<VxObject*>(glow)->meshModel());
        }
        if (texlist != nullptr) vxSetTexlist(texlist);
    }
    VxDrawFlags &= ~kStepPlatformDrawBits;
    vxPopMatrix();
}

void ObjectStepPlatformDestroy(Task* task) {
    auto* w = reinterpret_cast<steps::StepWork*>(task->velocityWork);
    if (w == nullptr) return;
    if (w->node.model.get() != nullptr) RemoveDynamicCollision(task, &w->node);
    FreeTagged(w, __FILE__, __LINE__);
    task->velocityWork = nullptr;
}
