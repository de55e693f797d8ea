// The step platforms "STEP" and "STEPB": see o_step.h.
#include "src/stg34/o_step.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stg34/stg34_data.h"
#include "src/stg34/last_kit_objects.h"
#include "src/stagecommon/step_motion.h"
#include "src/kernel/world_freeze.h"
#include "src/kernel/say_once.h"

const StepLook* StepLookOverride = nullptr;

namespace {

// The look the displays draw with: taken by name at each platform's load (the
// data module stays loaded while platforms live), so a frame's draws do not
// look names up.
StepLook gStepLook{};
const StepLook& CurrentStepLook() { return StepLookOverride != nullptr ? *StepLookOverride : gStepLook; }

constexpr const char* kStepSource = "o_step";
constexpr uint32_t kStepLandDrawBits = 0x2400u;
constexpr uint32_t kPlainColour[2] = {0xFF7888A0u, 0xFF98A080u};
constexpr float kPlainHalf[3] = {20.0f, 3.0f, 20.0f};

// The box under a "STEP" floor: a cube of 20, 7.5, 20 centred 8.5 below.
const CollisionShape kBoxShape = {0, kShapeBox, 0x77, 0x0c, 0x2000, {0.0f, -8.5f, 0.0f}, 20.0f, 7.5f, 20.0f, 0, 0, 0};

float StepRangeSquared(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kStepDefaultRangeSquared;
}

int KindOf(const Task* task) { return task->display == &ObjectStepBDisplay ? 1 : 0; }

float CollisionRadius(const StepWork* w) {
    const LandCollisionModel* m = LandModelOf(&w->collision);
    return m != nullptr ? m->radius : kStepPlainRadius;
}

bool Riding(const Task* task) { return IsPlayerStandingOnTask(0, task) != 0; }

// Modes 4 and 5: the call lifts. `dir` is +1 for upward first, -1 for
// downward first. Sounds only for the upward lift and only while the world
// runs.
void CallLift(Task* task, ObjectWork* o, const StepWork* w, const StepParams& p, float dir) {
    const bool riding = Riding(task);
    const bool sounds = dir > 0.0f;
    float speed = p.speed + 0.1f;
    // A speed of zero or below would leave the lift moving forever.
    if (!(speed >= 0.01f)) speed = 0.01f;
    const float farY = w->start.y + dir * p.travel;
    const uint8_t rest = static_cast<uint8_t>(o->character);
    switch (o->nextAction & (kStepAtFar | kStepMoving)) {
        case 0:
            if (riding && rest > kStepRestNeeded) o->nextAction = kStepMoving;
            break;
        case kStepMoving:
            if (WorldFreeze != 0) break;
            if (sounds) PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, kStepLiftMoveEffect, 1, 50, 30);
            o->pos.y += dir * speed;
            if (dir * (o->pos.y - farY) >= 0.0f) {
                o->pos.y = farY;
                o->nextAction = kStepAtFar;
                if (sounds) PlaySoundEffectAt(&o->pos, kStepLiftStopEffect, 0, 0, 50);
            }
            break;
        case kStepAtFar:
            if (rest > kStepRestNeeded &&
                (riding || IsPlayerNearPoint(&w->start, 20.0f * static_cast<float>(p.callN) + 20.0f) != 0))
                o->nextAction = kStepAtFar | kStepMoving;
            break;
        default:
            if (WorldFreeze != 0) break;
            if (sounds) PlaySoundEffectTimedAt(SoundOwnerKey(task), &o->pos, kStepLiftMoveEffect, 1, 50, 30);
            o->pos.y -= dir * speed;
            if (dir * (o->pos.y - w->start.y) <= 0.0f) {
                o->pos.y = w->start.y;
                o->nextAction = 0;
                if (sounds) PlaySoundEffectAt(&o->pos, kStepLiftStopEffect, 0, 0, 50);
            }
            break;
    }
    if (riding) o->character = 0;
    else if (rest < kStepRestCap) o->character = static_cast<uint8_t>(rest + 1);
}

void LoadStep(Task* task, int kind) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    if (CheckRangeOut(task, StepRangeSquared(task)) != 0) return;
    auto* w = static_cast<StepWork*>(AllocTagged(sizeof(StepWork), kStepSource, __LINE__));
    if (w == nullptr) return;  // tried again next frame
    std::memset(w, 0, sizeof *w);
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->exec = &ObjectStepExec;
    task->display = kind == 0 ? &ObjectStepDisplay : &ObjectStepBDisplay;
    task->destructor = &ObjectStepDestroy;
    o->action = 0;
    o->nextAction = 0;
    const StepParams p = StepParamsOf(*o);
    w->start = o->pos;
    w->far = StepFarPoint(p, w->start);
    if (StepLookOverride == nullptr) gStepLook = StepLookNow();
    const StepLook& look = CurrentStepLook();
    static bool saidSolid = false;
    if (look.collision[kind] != nullptr) {
        w->collision = *look.collision[kind];
    } else {
        SayOnce(saidSolid, "STEP: a collision model is missing; that platform is not solid\n");
    }
    w->collision.flags &= ~(kVxNodeNoTranslate | kVxNodeNoRotate);
    w->collision.child = nullptr;
    w->collision.sibling = nullptr;
    w->collision.ang[0] = 0;
    w->collision.ang[1] = p.facing;
    w->collision.ang[2] = 0;
    if (p.mode <= 3) o->pos = StepTimedPosition(p, w->start, w->far, StageFrameCounter);
    w->bob = StepBob(w->start, StageFrameCounter);
    w->collision.pos[0] = o->pos.x;
    w->collision.pos[1] = o->pos.y + w->bob;
    w->collision.pos[2] = o->pos.z;
    if (const LandCollisionModel* m = LandModelOf(&w->collision))
        AddDynamicCollision(StepCollisionAttributes(m->radius), task, &w->collision);
    if (p.mode >= 4) o->character = kStepRestAtLoad;
    if (kind == 0) {
        if (Task* box = CreateChildTask(kTaskWorkObject, &ObjectStepBoxExec, task)) {
            box->objectWork->pos = o->pos;
            box->objectWork->ang = {0, p.facing, 0};
            CollisionInit(box, &kBoxShape, 1, 4);
        }
    }
}

void Display(Task* task, int kind) {
    StepWork* w = StepWorkOf(task);
    const ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr) return;
    const StepLook& look = CurrentStepLook();
    if (vxPushMatrix() == 0) return;
    const uint32_t oldFlags = VxDrawFlags;
    if (kind == 1) VxDrawFlags |= kStepLandDrawBits;
    if (look.texlist[kind] != nullptr) vxSetTexlist(look.texlist[kind]);
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y + w->bob, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    const VxObject* m = look.model[kind];
    if (m != nullptr && m->model != nullptr) {
        vxDrawChunkModel(m->chunkModel());
    } else {
        static bool said = false;
        SayOnce(said, "STEP: a platform model is missing; plain boxes are drawn\n");
        vxDrawPlainBox3D(kPlainHalf[0], kPlainHalf[1], kPlainHalf[2], kPlainColour[kind]);
    }
    if (kind == 1) VxDrawFlags = oldFlags;
    vxPopMatrix();
}

}  // namespace

StepParams StepParamsOf(const ObjectWork& placed) {
    StepParams p{};
    p.mode = (placed.ang.x & 0xF) % 6;
    p.callN = (placed.ang.x >> 8) & 0xFF;
    p.facing = placed.ang.y;
    p.direction = placed.ang.z;
    p.travel = placed.scale.x;
    p.speed = placed.scale.y;
    p.wait = placed.scale.z;
    return p;
}

namespace {
// The placement as the shared platform motion reads it; this stage's swing
// converts degrees with the three-place factor.
StepMotionParams MotionOf(const StepParams& p) {
    return {p.mode, p.callN, p.facing, p.direction, p.travel, p.speed, p.wait, kDegreesToAngle3PlacesF};
}
}  // namespace

StepTiming StepTimingOf(const StepParams& p) {
    const StepMotionTiming t = StepMotionTimingOf(MotionOf(p));
    return {t.dwell, t.half};
}

float StepPathFraction(const StepParams& p, uint32_t frame) { return StepMotionFraction(MotionOf(p), frame); }

VxVector StepTurnedX(float length, int32_t angle) { return StepMotionTurnedX(length, angle); }

VxVector StepFarPoint(const StepParams& p, const VxVector& start) {
    if (p.travel < 0.1f) return start;
    return StepMotionEndPoint(MotionOf(p), start);
}

VxVector StepTimedPosition(const StepParams& p, const VxVector& start, const VxVector& far, uint32_t frame) {
    if (p.mode < 1 || p.mode > 3) return start;
    // A slide or swing shorter than 0.1 stays at its start point.
    if (p.mode >= 2 && p.travel < 0.1f) return start;
    return StepMotionRunPosition(MotionOf(p), start, far, StepPathFraction(p, frame));
}

float StepBob(const VxVector& start, uint32_t frame) { return StepMotionBob(StepMotionBobPhase(start, frame)); }

uint32_t StepCollisionAttributes(float radius) { return StepMotionCollisionFlags(radius); }

StepWork* StepWorkOf(Task* task) {
    if (task == nullptr || task->exec == &ObjectStep || task->exec == &ObjectStepB) return nullptr;
    if (task->destructor != &ObjectStepDestroy) return nullptr;
    return reinterpret_cast<StepWork*>(task->velocityWork);
}

StepLook StepLookNow() {
    if (StepLookOverride != nullptr) return *StepLookOverride;
    StepLook l{};
    l.model[0] = FindStageModelNode(Stg34PlatformDataName(Stg34PlatformData::StepModel));
    l.model[1] = FindStageModelNode(Stg34PlatformDataName(Stg34PlatformData::StepBModel));
    l.collision[0] = FindStageModelNode(Stg34PlatformDataName(Stg34PlatformData::StepCollision));
    l.collision[1] = FindStageModelNode(Stg34PlatformDataName(Stg34PlatformData::StepBCollision));
    l.texlist[0] = static_cast<VxTexlist*>(FindStageData(Stg34PlatformDataName(Stg34PlatformData::StepTexlist)));
    l.texlist[1] = static_cast<VxTexlist*>(FindStageData(Stg34PlatformDataName(Stg34PlatformData::StepBTexlist)));
    return l;
}

void ObjectStep(Task* task) { LoadStep(task, 0); }
void ObjectStepB(Task* task) { LoadStep(task, 1); }

void ObjectStepExec(Task* task) {
    if (CheckRangeOut(task, StepRangeSquared(task)) != 0) return;
    StepWork* w = StepWorkOf(task);
    ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr) return;
    const uint32_t frame = StageFrameCounter;
    if (WorldFreeze == 0) {
        const uint32_t owner = KindOf(task) == 0 && task->child != nullptr ? SoundOwnerKey(task->child) : 0;
        PlaySoundEffectTimedAt(owner, &o->pos, kStepHumEffect, 1, 50, 120);
    }
    const StepParams p = StepParamsOf(*o);
    const VxVector old = o->pos;
    const float oldBob = w->bob;
    switch (p.mode) {
        case 4: CallLift(task, o, w, p, 1.0f); break;
        case 5: CallLift(task, o, w, p, -1.0f); break;
        default:
            o->pos = StepTimedPosition(p, w->start, w->far, frame);
            if (p.mode == 2) w->fraction = StepPathFraction(p, frame);
            if (p.mode == 3) w->swing = StepMotionSwingAngle(MotionOf(p), StepPathFraction(p, frame));
            break;
    }
    w->bobPhase = StepMotionBobPhase(w->start, frame);
    w->bob = StepBob(w->start, frame);
    if (task->auxWork != nullptr) {
        const VxVector d = {o->pos.x - old.x, o->pos.y + w->bob - (old.y + oldBob), o->pos.z - old.z};
        for (int32_t player = 0; player < 2; ++player) {
            if (PlayerObjectWorks[player] == nullptr) continue;
            if (LandCarryRecord* r = LandCarryOf(task, player)) {
                r->angleChange = {0, 0, 0};
                r->positionChange = d;
            }
        }
    }
    w->collision.pos[0] = o->pos.x;
    w->collision.pos[1] = o->pos.y + w->bob;
    w->collision.pos[2] = o->pos.z;
    const VxVector at = NodePos(&w->collision);
    if (IsPlayerNearPoint(&at, CollisionRadius(w) + 20.0f) != 0)
        o->flags = static_cast<uint16_t>(o->flags | kStepNearFlag);
    else o->flags = static_cast<uint16_t>(o->flags & ~kStepNearFlag);
}

void ObjectStepBoxExec(Task* task) {
    Task* parent = task->parent;
    ObjectWork* o = task->objectWork;
    StepWork* w = StepWorkOf(parent);
    if (o == nullptr || w == nullptr || parent->objectWork == nullptr) return;
    o->pos = parent->objectWork->pos;
    o->pos.y += w->bob;
    CollisionRegister(task);
}

void ObjectStepDisplay(Task* task) { Display(task, 0); }
void ObjectStepBDisplay(Task* task) { Display(task, 1); }

void ObjectStepDestroy(Task* task) {
    auto* w = reinterpret_cast<StepWork*>(task->velocityWork);
    if (w == nullptr) return;
    if (w->collision.model != nullptr) RemoveDynamicCollision(task, &w->collision);
    FreeTagged(w, kStepSource, __LINE__);
    task->velocityWork = nullptr;
}
