// The fox's loader, his frame, the movement of each action, the flight, his
// collision shapes and his destructor.
#include "src/figure/ferrin/ferrin.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/figure/commoneffect/crash_star.h"
#include "src/kernel/hud_hooks.h"
#include "src/kernel/hud_state.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/kernel/memory.h"
#include "src/player/player_action_kit.h"
#include "src/player/player_actions.h"
#include "src/player/player_carry.h"
#include "src/player/player_effects.h"
#include "src/player/player_input.h"
#include "src/player/player_move.h"
#include "src/player/player_path.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"

namespace {

namespace kit = player_kit;

const char kFerrinSource[] = "..\\..\\src\\figure\\ferrin\\ferrin";
constexpr uint16_t kFerrinShapeAttackBits = 0x03;
constexpr uint16_t kFerrinShapeDefenceBits = 0x0C;

constexpr PlayerMotionRow FerrinRow(int16_t slot, int16_t mode, uint8_t next) {
    return PlayerMotionRow{slot, kFerrinBodyModel, mode, next, 0.25f, 0.5f};
}

// The rows the actions name keep their slots, modes and follow-ons; the others
// play the motion of their own number in the fox's list (looping, or once for
// the rows the state machine waits out).
constexpr PlayerMotionRow FerrinRowFor(int n) {
    switch (n) {
        case 0: return FerrinRow(95, 3, 0);
        case 1: return FerrinRow(95, 4, 3);
        case 6: return FerrinRow(96, 11, 6);
        case 13: return FerrinRow(13, 3, 13);
        case 14: return FerrinRow(14, 4, 15);
        case 15: return FerrinRow(15, 3, 15);
        case 18: return FerrinRow(18, 9, 0);
        case 24: return FerrinRow(24, 4, 25);
        case 35: return FerrinRow(100, 3, 35);
        case 55: return FerrinRow(55, 3, 55);
        case 57: return FerrinRow(57, 4, 58);
        case 59: return FerrinRow(59, 6, 59);
        case 61: return FerrinRow(61, 4, 0);
        case 65: return FerrinRow(105, 4, 66);
        case 66: return FerrinRow(106, 3, 66);
        case 67: return FerrinRow(107, 4, 68);
        case 90: return FerrinRow(90, 3, 90);
        case 91: return FerrinRow(91, 4, 92);
        case 93: return FerrinRow(93, 6, 93);
        case 94: return FerrinRow(kFerrinTailAttackSlot, 4, 0);
        case 16:
        case 17:
        case 25:
        case 27:
        case 33:
        case 34:
        case 49:
        case 50:
        case 51:
        case 52:
        case 53:
        case 73: return FerrinRow(int16_t(n), 4, 0);
        case 72:
        case 56: return FerrinRow(int16_t(n), 6, uint8_t(n));
        default: return FerrinRow(int16_t(n), 3, uint8_t(n));
    }
}

constexpr auto MakeFerrinCharacterRows() {
    struct Rows {
        PlayerMotionRow rows[kFerrinMotionRowCount];
    } out{};
    for (int n = 0; n < kFerrinMotionRowCount; ++n) out.rows[n] = FerrinRowFor(n);
    return out;
}
constexpr auto kFerrinCharacterRows = MakeFerrinCharacterRows();

VxObject* ModelNode(int16_t id) {
    return id >= 0 && id < kCharacterModelCount ? CharacterModelTable[id].object : nullptr;
}

// Jump or an action button held this step.
bool HoldingJumpOrAction(const PlayerWork* work) {
    const int p = work->playerNumber & 7;
    if (p < 2) return ActionButtons[p].aHeld != 0 || ActionButtons[p].actionHeld != 0;
    return (ControlRecords[p].held & (input_bits::kA | input_bits::kAction)) != 0;
}

// Actions 55 and 57: a rise under a water surface once the motion has ended.
void RiseStep(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    float up = 0.0f;
    const GroundProbe& probe = work->probes[0];
    const CollisionRecord* record = object->collision;
    if ((work->motion.flags & kMotionEnded) != 0 && (probe.aboveAttributes & 0x4) != 0 && record != nullptr &&
        record->shapes != nullptr && record->shapes[0].centre.y < probe.aboveHeight) {
        up = std::fmin(probe.aboveHeight - record->shapes[0].centre.y, 0.4f);
    }
    work->localSpeed.y = up;
    AlignPlayerToGravityInAir(object, work);
    CalcPlayerBrakeAccel(work, object, velocity);
    kit::StepMove(object, velocity, work);
}

// The run (1) and the carried run (25): the speed boost when the turn motion
// has just ended, and for the run the crash into a wall.
void FerrinRunStep(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    const bool run = object->action == 1;
    const int16_t turn = run ? 27 : 34;
    if (work->motion.previous == turn && work->motion.current != turn) work->localSpeed.x += work->physics.walkSpeed;
    CalcPlayerGroundAccel(object, velocity, work);
    IntegratePlayerSpeed(object, work, velocity);
    const int32_t result = PlayerCollideAndMove(object, velocity, work);
    if (run && result == kPlayerMoveStopped) {
        PlayVoice(2, 1675);
        object->action = 16;
        work->motion.requested = 24;
        CreateCrashStars(work->playerNumber);
        work->localSpeed.x *= -0.3f;
        work->localSpeed.z *= -0.3f;
        return;
    }
    UpdatePlayerSpeedFromVelocity(object, velocity, work);
    SetPlayerRunMotion(work, object);
}

void RunMovement(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, FerrinWork* ferrin) {
    const PlayerPhysicsParams& P = work->physics;
    switch (object->action) {
        case 0:
            TurnPlayerByStick(object, velocity, work);
            CalcPlayerGroundAccel(object, velocity, work);
            kit::StepMove(object, velocity, work);
            SetPlayerStandMotion(object, velocity, work);
            break;
        case 1:
        case 25: FerrinRunStep(object, velocity, work); break;
        case 2:
            if ((object->flags & kPlayerFlagNoControl) == 0) CalcPlayerPathAccel(object, work);
            IntegratePlayerSpeedStraight(object, work, velocity);
            MovePlayerAlongPath(work, object, velocity);
            SetPlayerRunMotion(work, object);
            break;
        case 6:
        case 28:
        case 29:
            kit::AirTurnOrAccel(object, velocity, work);
            kit::StepMove(object, velocity, work);
            break;
        case 7:
        case 30:
            CalcPlayerAirAccel(work, object, velocity);
            kit::StepMove(object, velocity, work);
            break;
        case 8:
        case 31:
            if (work->localSpeed.y >= P.execSpeedThreshold) CalcPlayerFrictionAccel(velocity, object, work);
            else CalcPlayerAirAccel(work, object, velocity);
            kit::StepMove(object, velocity, work);
            break;
        case 9:
            CalcPlayerFallAccel(velocity, object, work);
            kit::StepMove(object, velocity, work);
            break;
        case 10:
            if (work->motion.requested == 74) {
                AlignPlayerToGravityInAir(object, work);
                CalcPlayerFallAccel(velocity, object, work);
            } else {
                kit::AirTurnOrAccel(object, velocity, work);
            }
            kit::StepMove(object, velocity, work);
            break;
        case 12:
        case 15:
        case 16:
        case 27:
        case 38:
        case 42:
        case 53:
            CalcPlayerBrakeAccel(work, object, velocity);
            kit::StepMove(object, velocity, work);
            break;
        case 14:
            if (work->motion.requested == 19) {
                CalcPlayerBrakeAccel(work, object, velocity);
            } else {
                CalcPlayerSurfaceAccel(object, velocity, work);
                GetPlayerContactObjectFlags(work, object);
                if (work->motion.previous == 19) PlayVoice(2, 1727);
            }
            kit::StepMoveOnObject(object, velocity, work);
            break;
        case 17:
            TurnPlayerByStick(object, velocity, work);
            CalcPlayerFrictionAccel(velocity, object, work);
            kit::StepMove(object, velocity, work);
            break;
        case 19:
        case 20:
        case 41:
        case 43:
        case 49:
            CalcPlayerFrictionAccel(velocity, object, work);
            kit::StepMove(object, velocity, work);
            break;
        case 21:
            TurnPlayerByStick(object, velocity, work);
            CalcPlayerGroundAccel(object, velocity, work);
            kit::StepMove(object, velocity, work);
            if (work->motion.requested != 33) SetPlayerSlopeStandMotion(object, work);
            break;
        case 22:
        case 23:
            KeepPlayerAtAttachRadius(velocity, object, work);
            CalcPlayerSurfaceAccel(object, velocity, work);
            kit::StepMoveOnObject(object, velocity, work);
            break;
        case 26:
            TurnPlayerToNearestTarget(work, object, velocity, kTargetTurnFast);
            CalcPlayerFrictionAccel(velocity, object, work);
            kit::StepMove(object, velocity, work);
            break;
        case 32:
            CalcPlayerSurfaceAccel(object, velocity, work);
            kit::StepMoveOnObject(object, velocity, work);
            GetPlayerContactObjectFlags(work, object);
            break;
        case 33:
            AlignPlayerToGravityInAir(object, work);
            TurnPlayerToNearestTarget(work, object, velocity, kTargetTurnFast);
            CalcPlayerFrictionAccel(velocity, object, work);
            kit::StepMove(object, velocity, work);
            break;
        case 34:
            if (work->attachedObject == nullptr) FindAttachableObject(work, object);
            if (work->attachedObject != nullptr && work->attachedObject->objectWork != nullptr &&
                work->attachedObject->objectWork->kind == 13)
                SwingPlayerOnAttachedObject(object, work);
            break;
        case 35:
            if (work->carriedObject != nullptr && work->carriedObject->velocityWork != nullptr) {
                const float push = work->motion.frame * 0.01f;
                PlayerVelocityOf(work->carriedObject->velocityWork)->push = {push, push, push};
            }
            CalcPlayerFrictionAccel(velocity, object, work);
            kit::StepMove(object, velocity, work);
            break;
        case 44:
            TurnPlayerToRideObject(object, velocity, work);
            CalcPlayerFrictionAccel(velocity, object, work);
            kit::StepMove(object, velocity, work);
            break;
        case 55: RiseStep(object, velocity, work); break;
        case 57:
            if (kit::OnGround(object)) work->motion.requested = 59;
            AlignPlayerToGravityInAir(object, work);
            CalcPlayerBrakeAccel(work, object, velocity);
            kit::StepMove(object, velocity, work);
            break;
        case 58: FerrinDebugMove(object, work); break;
        case 59:
            AlignPlayerToGravityInAir(object, work);
            FerrinFlightAccel(object, velocity, work, ferrin);
            kit::StepMove(object, velocity, work);
            break;
        case 60:
            TurnPlayerByStick(object, velocity, work);
            CalcPlayerGroundAccel(object, velocity, work);
            kit::StepMove(object, velocity, work);
            break;
        default: break;
    }
}

int32_t Clamp(int32_t v, int32_t limit) { return v > limit ? limit : (v < -limit ? -limit : v); }

// The body lean of the flight; back to upright in every other action.
void FlightLean(const ObjectWork* object, const PlayerWork* work, FerrinWork* ferrin) {
    if (object->action == 59) {
        const int32_t roll = Clamp(crt::FloatToInt(work->acceleration.x * 192512.0f), 0x2000);
        const int32_t pitch = Clamp(crt::FloatToInt(work->localSpeed.z * 50176.0f), 0x2000);
        ferrin->flightRoll = int32_t(ApproachAngle(roll, 0x250, ferrin->flightRoll));
        ferrin->flightPitch = int32_t(ApproachAngle(pitch, 0x190, ferrin->flightPitch));
    } else {
        ferrin->flightRoll = int32_t(ApproachAngle(0, 0x400, ferrin->flightRoll));
        ferrin->flightPitch = int32_t(ApproachAngle(0, 0x300, ferrin->flightPitch));
    }
}

// The point under the tail base: (-body radius, 2.5, 0) in the body frame.
void ProbeUnderTail(ObjectWork* object, PlayerWork* work, FerrinWork* ferrin) {
    VxVector p{-work->physics.bodyRadius, 2.5f, 0.0f};
    VectorToObjectWorld(&p, object);
    p = {p.x + object->pos.x, p.y + object->pos.y, p.z + object->pos.z};
    ProbeFloorAndCeilingAt(&p, &ferrin->tailProbe);
}

}  // namespace

const PlayerMotionRow* const FerrinMotionRows = kFerrinCharacterRows.rows;

const CollisionShape FerrinCollisionTable[kFerrinShapeCount] = {
    {0, kShapePlayerBody, 0x07, 0xE0, 0x420, {0.0f, 1.0f, 0.0f}, 4.0f, 4.0f, 0.65f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0xE9, 0x430, {0.0f, 0.0f, 0.0f}, 3.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0xE9, 0x430, {0.0f, 0.0f, 0.0f}, 3.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeCylinder, 0x77, 0xE9, 0x430, {0.0f, 0.0f, 0.0f}, 5.5f, 1.75f, 0.0f, 0, 0, 0},
};

Task* LoadFerrin(int32_t player) {
    if (player < 0 || player >= kPlayerSlotCount) return nullptr;
    Task* task = CreateTask(1, FerrinTheFox, "FerrinTheFox");
    if (task == nullptr) return nullptr;
    task->objectWork = AllocObjectWork();
    task->auxWork = AllocAuxWork();
    task->velocityWork = AllocVelocityWork();
    auto* ferrin = static_cast<FerrinWork*>(CallocTagged(1, sizeof(FerrinWork), kFerrinSource, 40));
    if (task->objectWork == nullptr || task->auxWork == nullptr || task->velocityWork == nullptr || ferrin == nullptr) {
        if (ferrin != nullptr) FreeTagged(ferrin, kFerrinSource, 42);
        FreeTask(task);
        return nullptr;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(ferrin);
    PlayerWork* work = &ferrin->player;
    ObjectWork* object = task->objectWork;
    work->characterId = 2;
    work->kind = 2;
    work->playerNumber = int8_t(player);
    object->character = 2;
    object->action = 0;
    object->nextAction = 0;
    work->holdTimer = 0;
    if (!InitPlayerWork(task, player)) {
        FreeTask(task);
        return nullptr;
    }
    task->destructor = FerrinDestroy;
    work->motion.requested = 0;
    work->motion.rows = FerrinMotionRows;
    CollisionInit(task, FerrinCollisionTable, kFerrinShapeCount, 0);
    if (object->collision != nullptr && object->collision->shapes != nullptr)
        object->collision->shapes[0].a = work->physics.bodyRadius;
    ferrin->texlist = CreateTexlistOrNull("FERRINTEX");
    if (HudCalls.loadLivesIcon != nullptr) HudCalls.loadLivesIcon(2);
    ferrin->modelList = LoadCharacterModelList("FERRINMDL.PRS");
    ferrin->motionList = LoadCharacterMotionList("FERRINMTN.PRS");
    PlayerMotionControlExec(&work->motion);
    StartPlayerLookAt(player, ModelNode(211), ModelNode(212), ModelNode(213));
    for (int i = 0; i < 2; ++i) {
        VertexDeformer* d = CreateVertexDeformer(ModelNode(kFerrinTailModel));
        ferrin->tailParts[i] = d;
        if (d == nullptr) continue;
        d->kind = kFerrinTailIdle;
        d->factor = kFerrinTailFactor;
        d->phase = kFerrinTailPhases[i];
        d->phaseStep = kFerrinTailPhaseStep;
        d->shapeA = ModelNode(kFerrinMorphTargets[0]);
        d->shapeB = ModelNode(kFerrinMorphTargets[1]);
        if (d->copy != nullptr) d->copy->flags &= ~uint32_t(kVxNodeNoRotate);
    }
    if (HudCalls.createActionWindow != nullptr) HudCalls.createActionWindow(player);
    task->display = FerrinDisplay;
    task->preDisplay = FerrinShadeDisplay;
    ferrin->lastPosition = object->pos;
    ferrin->lastAngleY = object->ang.y;
    return task;
}

void FerrinTheFox(Task* task) {
    ObjectWork* object = task->objectWork;
    PlayerVelocityWork* velocity = task->velocityWork;
    auto* ferrin = reinterpret_cast<FerrinWork*>(task->userWork);
    if (object == nullptr || velocity == nullptr || ferrin == nullptr || ferrin->player.sphereQuery == nullptr) return;
    PlayerWork* work = &ferrin->player;
    UpdatePlayerGroundContact(task, object, velocity, work);
    if (object->action != 55 && object->action != 57) {
        FerrinActionStep(object, velocity, work, ferrin);
    } else if (object->nextAction == kPlayerActionRestartRequest) {
        object->flags = uint16_t(object->flags & ~kPlayerFlagsStepContacts);
        work->status = uint16_t(work->status & ~kPlayerStatusRestartClear);
        SetPlayerStandAction(object, work, velocity);
    }
    // The attack strength of the body: both 2-bit fields the same.
    if (object->collision != nullptr && object->collision->shapes != nullptr) {
        int32_t level = 0;
        if ((work->status & kPlayerStatusInvincible) != 0) level = 3;
        else if ((object->flags & kPlayerFlagRotatedBody) != 0) level = 1;
        CollisionShape& body = object->collision->shapes[0];
        body.strength =
            uint8_t((body.strength & ~(kFerrinShapeAttackBits | kFerrinShapeDefenceBits)) | level | (level << 2));
    }
    RunMovement(object, velocity, work, ferrin);
    PlayerMotionControlExec(&work->motion);
    FerrinTailUpdate(object, work, ferrin);
    FerrinPlaceCollision(object, work, ferrin);
    CheckPlayerCarriedObject(object, work);
    ProbePlayerFloorAndCeiling(object, work);
    ProbeUnderTail(object, work, ferrin);
    if (work->motion.requested != 54 && work->motion.requested != 85 && object->action != 54) {
        FerrinSetCollisionShapes(object, work, ferrin);
        FlightLean(object, work, ferrin);
        CollisionRegister(task);
        CollisionSetRadius(task, vxVectorLength(&work->localSpeed) + work->physics.bodyHeight);
    }
    if (object->action != 59) {
        StopSoundEffect(uint32_t(uintptr_t(object)), kFerrinFlightSound);
        ferrin->flightSoundOn = 0;
    }
    ResetPlayerFrameState(velocity, object, work);
    RecordPlayerRunTrace(object, work);
}

void FerrinFlightAccel(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, FerrinWork* ferrin) {
    if (ferrin->flightSoundOn == 0) {
        HoldSoundEffectAt(uint32_t(uintptr_t(object)), &object->pos, kFerrinFlightSound, 60);
        ferrin->flightSoundOn = 1;
    }
    if ((object->flags & kPlayerFlagNoControl) != 0) return;
    const PlayerPhysicsParams& P = work->physics;
    PlayerVelocity* vel = PlayerVelocityOf(velocity);
    VxVector a{Gravity.direction.x * P.gravity + vel->push.x, Gravity.direction.y * P.gravity + vel->push.y,
               Gravity.direction.z * P.gravity + vel->push.z};
    const float h = object->pos.y - work->probes[0].floorHeight;
    const float v = work->localSpeed.y;
    // The cushion: falling fast within 50 of the ground, or at all within 25.
    if (v < -3.0f && h >= 25.0f && h < 50.0f) a.y += (-3.0f - v) * 0.25f;
    else if (v < -0.3f && h > 0.0f && h < 25.0f) a.y += (-0.3f - v) * 0.25f;
    if (HoldingJumpOrAction(work)) a.y = 0.0f;
    else if (v < -2.0f) a.y += (-2.0f - v) * 0.1f;
    VectorToObjectLocal(&a, object);
    a.x += P.airDrag * work->localSpeed.x;
    a.y += P.verticalDrag * work->localSpeed.y;
    a.z += P.sidewaysDrag * work->localSpeed.z;
    int32_t stickAngle = 0;
    float magnitude = 0.0f;
    float stick = 0.0f;
    if (GetPlayerStickInput(object, work, &stickAngle, &magnitude) == 0) {
        vel->target.y = object->ang.y;
    } else {
        const int32_t d = std::abs(int32_t(int16_t(stickAngle - object->ang.y)));
        if (work->localSpeed.x > P.jogSpeed && d > 0x6000) {
            stick = P.airBraking * magnitude;
        } else {
            vel->target.y = stickAngle;
            stick = d <= 0x1000 ? 0.044f * magnitude : 0.0f;
        }
        TurnPlayerToAngle(object, work, vel->target.y);
    }
    work->acceleration = {a.x + stick, a.y, a.z};
}

void FerrinPlaceCollision(ObjectWork* object, PlayerWork* work, FerrinWork* ferrin) {
    CollisionRecord* record = object->collision;
    if (record == nullptr || record->shapes == nullptr || record->shapeCount < 1) return;
    VxVector c{0.0f, work->physics.centreHeight, 0.0f};
    VectorToObjectWorld(&c, object);
    record->shapes[0].centre = {object->pos.x + c.x, object->pos.y + c.y, object->pos.z + c.z};
    if (object->action != 60) return;
    const VxMotion* motion = CharacterMotionTable[kFerrinTailAttackSlot].motion;
    const float frames = motion != nullptr ? float(motion->frameCount) : 0.0f;
    const int32_t spin = frames > 0.0f ? crt::FloatToInt(work->motion.frame / frames * 65536.0f) : 0;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, object->pos.x, object->pos.y, object->pos.z);
    vxRotateZ(&m, object->ang.z);
    vxRotateX(&m, object->ang.x);
    vxRotateY(&m, 0x8000 - object->ang.y);
    vxRotateY(&m, spin);
    const VxVector tips[2] = {{0.0f, 3.0f, 6.0f}, {0.0f, 3.0f, -6.0f}};
    for (int i = 0; i < 2; ++i) vxTransformPoint(&m, &ferrin->tailTip[i], &tips[i]);
}

void FerrinSetCollisionShapes(ObjectWork* object, PlayerWork* work, FerrinWork* ferrin) {
    (void)work;
    CollisionRecord* record = object->collision;
    if (record == nullptr || record->shapes == nullptr || record->shapeCount < kFerrinShapeCount) return;
    CollisionShape* shapes = record->shapes;
    shapes[0].a = 4.0f;
    shapes[0].strength = uint8_t(shapes[0].strength & ~(kFerrinShapeAttackBits | kFerrinShapeDefenceBits));
    for (int i = 1; i < 4; ++i) shapes[i].flags |= kShapeDisabled;
    if ((object->flags & kPlayerFlagRotatedBody) != 0) shapes[0].strength = uint8_t(shapes[0].strength | 0x1 | 0x4);
    if (object->action == 59) {
        shapes[0].a = 2.25f;
        shapes[3].flags &= ~kShapeDisabled;
        shapes[3].centre = {object->pos.x - 2.0f * vxCos(object->ang.y), object->pos.y + 8.25f,
                            object->pos.z - 2.0f * vxSin(object->ang.y)};
    } else if (object->action == 60) {
        for (int i = 1; i <= 2; ++i) {
            shapes[i].flags &= ~kShapeDisabled;
            shapes[i].centre = ferrin->tailTip[i - 1];
        }
    }
}

void FerrinDebugMove(ObjectWork* object, PlayerWork* work) { MovePlayerFreely(object, work); }

void FerrinDestroy(Task* task) {
    auto* ferrin = reinterpret_cast<FerrinWork*>(task->userWork);
    if (ferrin == nullptr) return;
    for (VertexDeformer*& d : ferrin->tailParts) {
        if (d != nullptr) FreeVertexDeformer(0, d);
        d = nullptr;
    }
    ReleasePlayerWork(ferrin->player.playerNumber);
    if (task->objectWork != nullptr) StopOwnerSoundEffects(uint32_t(uintptr_t(task->objectWork)));
    if (ferrin->texlist != nullptr) {
        vxReleaseTexlist(ferrin->texlist);
        FreeTexlistBlock(ferrin->texlist);
    }
    if (LivesIconTexlists[2] != nullptr) {
        vxReleaseTexlist(LivesIconTexlists[2]);
        FreeTexlistBlock(LivesIconTexlists[2]);
        LivesIconTexlists[2] = nullptr;
    }
    if (ferrin->modelList != nullptr) ReleaseCharacterModelList(ferrin->modelList);
    if (ferrin->motionList != nullptr) ReleaseCharacterMotionList(ferrin->motionList);
    ferrin->texlist = nullptr;
    ferrin->modelList = nullptr;
    ferrin->motionList = nullptr;
}
