// The sections' last step: see o_last_step.h.
#include "src/stg34/o_last_step.h"

#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/comobj.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/step_motion.h"
#include "src/stagecommon/step_node.h"
#include "src/stg34/o_step.h"
#include "src/stg34/section_kit_data.h"

namespace {

constexpr const char* kSectionStepSource = "o_last_step";
constexpr uint32_t kSectionStepDrawBits = 0x2400u;
constexpr uint16_t kSectionStepNearFlag = 0x100;
constexpr float kClampX = 10.75f, kClampY = -4.0f, kClampRise = 4.0f, kClampSlide = 6.25f;
// The clamp box: a cube of 15, 5, 15 centred 6 below the platform's origin.
const CollisionShape kClampBoxShape = {0, kShapeBox, 0x77, 0, 0, {0.0f, -6.0f, 0.0f}, 15.0f, 5.0f, 15.0f, 0, 0, 0};

float SectionStepRange(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kSectionStepRangeSquared;
}

// The placement as the shared platform motion reads it (the stage's swing
// converts degrees with the three-place factor, as "STEP" does).
StepMotionParams SectionStepMotion(const ObjectWork& o) {
    const StepParams p = StepParamsOf(o);
    return {p.mode, p.callN, p.facing, p.direction, p.travel, p.speed, p.wait, kDegreesToAngle3PlacesF};
}

bool ClampBoxTouchedByPlayer(const Task* box) {
    if (box == nullptr || box->objectWork == nullptr || box->objectWork->collision == nullptr) return false;
    const CollisionRecord* r = box->objectWork->collision;
    const int32_t n = r->hitCount < kCollisionHits ? r->hitCount : kCollisionHits;
    for (int32_t i = 0; i < n; ++i) {
        const Task* partner = r->hits[i].partner;
        if (partner == nullptr) continue;
        for (int32_t p = 0; p < 2; ++p)
            if (PlayerObjectWorks[p] != nullptr && partner->objectWork == PlayerObjectWorks[p]) return true;
    }
    return false;
}

void DrawStepNode(const VxObject* node, float hx, float hy, float hz, uint32_t colour) {
    if (node != nullptr && node->model.get() != nullptr) epDrawModel(const_cast<VxObject*>(node)->meshModel());
    else vxDrawPlainBox3D(hx, hy, hz, colour);
}

// Step 3 of a frame while player 0 is carried: the release once the carry
// has arrived, else the hold at the platform's centre; then the clamps.
void CarryStep(ObjectWork* o, SectionLastStepWork* w) {
    if (w->carry > kSectionStepReleaseAfter) {
        o->nextAction = uint8_t(o->nextAction & ~kSectionStepCarrying);
        const float y = o->pos.y + w->bob + kSectionStepReleaseRise;
        SetPlayerPosition(0, o->pos.x, y, o->pos.z);
        RequestPlayerAction(0, kSectionStepReleaseAction, 0);
        // Placed again: the action may move the body.
        SetPlayerPosition(0, o->pos.x, y, o->pos.z);
    } else {
        RequestPlayerAction(0, kSectionStepHoldAction, 0);
        if (ObjectWork* player = PlayerObjectWorks[0]) {
            const VxVector target = {o->pos.x, o->pos.y + w->bob + kSectionStepHoldRise, o->pos.z};
            SetPlayerPosition(0, target.x + 0.35f * (player->pos.x - target.x),
                              target.y + 0.35f * (player->pos.y - target.y),
                              target.z + 0.35f * (player->pos.z - target.z));
            const int16_t d = int16_t(-0x4000 - o->ang.y - player->ang.y);
            player->ang.y += crt::FloatToInt(0.35f * float(d));
        }
    }
    if (w->grip == kSectionStepClunkAt) PlaySoundEffect(kSectionStepClunkEffect, 0, 0, kSectionStepClunkVolume);
    if (w->grip < kSectionStepGripCap) ++w->grip;
}

}  // namespace

SectionLastStepWork* SectionLastStepWorkOf(Task* task) {
    if (task == nullptr || task->destructor != &SectionLastStepDestroy) return nullptr;
    return reinterpret_cast<SectionLastStepWork*>(task->velocityWork);
}

Task* SectionLastStepClampBox(Task* task) { return StepChildWithExec(task, &ComObjExec, true); }

void ObjectSectionLastStep(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOut(task, SectionStepRange(task)) != 0) return;
    auto* w = static_cast<SectionLastStepWork*>(AllocTagged(sizeof(SectionLastStepWork), kSectionStepSource, __LINE__));
    if (w == nullptr) return;  // tried again next frame
    std::memset(w, 0, sizeof *w);
    FreeTaskVelocityWork(task);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->exec = &SectionLastStepExec;
    task->display = &SectionLastStepDisplay;
    task->destructor = &SectionLastStepDestroy;
    o->action = 0;
    o->nextAction = 0;
    TaskSpareWord32(task, 1) = 0;  // the rest timer: a fresh platform waits 31 frames
    const StepMotionParams p = SectionStepMotion(*o);
    w->start = o->pos;
    w->far = StepMotionEndPoint(p, w->start);
    StageItemFinds<LastStepData>& finds = SectionLastStepFinds(CurrentStage);
    SetUpStepNode(task, w->collision, StepCollisionTemplate(finds, int32_t(LastStepData::Mesh)), 0, p.facing, o->pos);
    if (Task* box = CreateChildCollisionObject(task, &kClampBoxShape, 1, 0)) {
        box->objectWork->pos = o->pos;
        box->objectWork->ang = {0, p.facing, 0};
    }
}

void SectionLastStepExec(Task* task) {
    if (task == nullptr || CheckRangeOut(task, SectionStepRange(task)) != 0) return;
    SectionLastStepWork* w = SectionLastStepWorkOf(task);
    ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr) return;
    const StepMotionParams p = SectionStepMotion(*o);
    uint32_t& rest = TaskSpareWord32(task, 1);
    Task* box = SectionLastStepClampBox(task);

    bool riding = IsPlayerStandingOnTask(0, task) != 0 || ClampBoxTouchedByPlayer(box);
    if ((o->nextAction & (kSectionStepMoving | kSectionStepCarrying)) != 0) riding = false;

    if ((o->nextAction & kSectionStepCarrying) != 0) CarryStep(o, w);
    else if (w->grip > 0) --w->grip;

    const VxVector old = o->pos;
    const float oldBob = w->bob;
    StepMotionLiftInput lift{};
    lift.standing = riding;
    lift.idle = int32_t(rest);
    lift.standingReturns = true;
    // The lift waits while the clamps rise.
    lift.frozen = w->grip > 0 && w->grip < kSectionStepGripRaised;
    StepMotionState s{o->pos, uint8_t(o->nextAction & (kSectionStepAtFar | kSectionStepMoving)), w->swing, w->fraction};
    UpdateStepMotion(p, w->start, w->far, StageFrameCounter, lift, s);
    o->pos = s.pos;
    o->nextAction =
        uint8_t((o->nextAction & kSectionStepCarrying) | (s.bits & (kSectionStepAtFar | kSectionStepMoving)));
    w->swing = s.swing;
    w->fraction = s.slide;

    if ((o->nextAction & kSectionStepCarrying) != 0) {
        rest = 0;
        if (w->carry < kSectionStepCarryCap) ++w->carry;
        if ((o->nextAction & kSectionStepMoving) == 0) w->carry = kSectionStepRelease;  // arrived
    } else {
        w->carry = 0;
        if (riding) {
            rest = 0;
            if ((o->nextAction & kSectionStepMoving) != 0) {
                o->nextAction = uint8_t(o->nextAction | kSectionStepCarrying);
                RequestPlayerAction(0, kSectionStepHoldAction, 0);
            }
        } else if (rest < uint32_t(kSectionStepRestCap)) {
            ++rest;
        }
    }

    w->bobPhase = StepMotionBobPhase(w->start, StageFrameCounter);
    w->bob = StepMotionBob(w->bobPhase);
    const VxVector at = CarryStepRiders(task, w->collision, o->pos, w->bob, old, oldBob);
    if (IsPlayerNearPoint(&at, kSectionStepNear) != 0) o->flags = uint16_t(o->flags | kSectionStepNearFlag);
    else o->flags = uint16_t(o->flags & ~kSectionStepNearFlag);
    if (box != nullptr && box->objectWork != nullptr) {
        box->objectWork->pos = {o->pos.x, o->pos.y + w->bob, o->pos.z};
        box->objectWork->ang = {0, o->ang.y, 0};
    }
}

void SectionLastStepDisplay(Task* task) {
    SectionLastStepWork* w = SectionLastStepWorkOf(task);
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (w == nullptr || o == nullptr) return;
    StageItemFinds<LastStepData>& finds = SectionLastStepFinds(CurrentStage);
    VxTexlist* texlist = finds.Texlist(LastStepData::Texlist);
    if (texlist != nullptr) vxSetTexlist(texlist);
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y + w->bob, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    VxDrawFlags |= kSectionStepDrawBits;
    DrawStepNode(finds.MeshNode(LastStepData::Platform), 20.0f, 3.0f, 20.0f, 0xFF8890A0u);
    if (const VxObject* glow = finds.MeshNode(LastStepData::Glow)) {
        if (VxTexlist* glowList = finds.Texlist(LastStepData::GlowTexlist)) vxSetTexlist(glowList);
        {
            VxFogOffScope fogOff;
            epDrawModel(const_cast<VxObject*>(glow)->meshModel());
        }
        if (texlist != nullptr) vxSetTexlist(texlist);
    }
    if (w->grip > 0) {
        // Up to 30 the clamps rise 4; past it they close 6.25 a step of 30 (at most 60).
        const int32_t g = w->grip < 60 ? w->grip : 60;
        const float rise = g <= kSectionStepGripRaised ? kClampRise * float(g) / 30.0f : kClampRise;
        const float slide = g <= kSectionStepGripRaised ? 0.0f : kClampSlide * (float(g) / 30.0f - 1.0f);
        const VxObject* clamps[2] = {finds.MeshNode(LastStepData::BarLeft), finds.MeshNode(LastStepData::BarRight)};
        for (int32_t i = 0; i < 2; ++i) {
            const float side = i == 0 ? -1.0f : 1.0f;
            if (vxPushMatrix() == 0) break;
            vxTranslate(vxCurrentMatrix(), side * (kClampX - slide), kClampY + rise, 0.0f);
            DrawStepNode(clamps[i], 1.0f, 1.5f, 14.0f, 0xFFC0C040u);
            vxPopMatrix();
        }
    }
    VxDrawFlags &= ~kSectionStepDrawBits;
    vxPopMatrix();
}

void SectionLastStepDestroy(Task* task) {
    if (task == nullptr) return;
    auto* w = reinterpret_cast<SectionLastStepWork*>(task->velocityWork);
    if (w == nullptr) return;
    if (w->collision.model.get() != nullptr) RemoveDynamicCollision(task, &w->collision);
    FreeTagged(w, kSectionStepSource, __LINE__);
    task->velocityWork = nullptr;
}
