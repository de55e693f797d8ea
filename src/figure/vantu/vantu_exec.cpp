// The hero family's exec: ground contact, the action machine, the collision
// strength, the physics recipe of the current action, the motion controller,
// the quills and the collision registration.
#include <cmath>

#include "port/vx_deform.h"
#include "src/land/c_colli.h"
#include "platform/crt.h"
#include "src/figure/character_effects.h"
#include "src/figure/vantu/vantu_afterimage.h"
#include "src/figure/vantu/vantu_effects.h"
#include "src/figure/vantu/vantu_stasis.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/vantu/vantu_support.h"
#include "src/figure/vantu/vantu_trick.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/player/player_carry.h"
#include "src/player/player_actions.h"
#include "src/player/player_move.h"
#include "src/player/player_path.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/player/score.h"
#include "src/sound/sound.h"

namespace {

bool Frozen(const PlayerWork* work) { return (FrozenPlayersMask >> (work->playerNumber & 7) & 1) != 0; }

// The tail: integration, the move, the speed from the velocity.
int32_t Tail(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    IntegratePlayerSpeed(object, work, velocity);
    const int32_t hit = PlayerCollideAndMove(object, velocity, work);
    UpdatePlayerSpeedFromVelocity(object, velocity, work);
    return hit;
}

void GroundMove(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    CalcPlayerGroundAccel(object, velocity, work);
    Tail(object, velocity, work);
}

// 4. Defence and attack of the body shape, and the attack sphere.
void SetCollisionStrength(ObjectWork* object, PlayerWork* work, VantuWork* vantu) {
    CollisionRecord* record = object->collision;
    if (record == nullptr || record->shapes == nullptr || record->shapeCount < 2) return;
    CollisionShape& body = record->shapes[0];
    body.flags &= ~0x4000u;
    const uint8_t action = object->action;
    int d = 0, a = 0;
    if ((work->status & kPlayerStatusInvincible) != 0) {
        d = 3;
        a = 3;
        if (action == 69) body.flags |= 0x4000u;
    } else if ((work->upgrades & kPlayerUpgradeSuper) != 0) {
        d = 3;
        a = 3;
    } else if (action == 60) {
        d = 3;
        a = 2;
    } else if (action == 59) {
        d = 3;
        a = 1;
    } else if (action == 69) {
        d = 1;
        a = 2;
        body.flags |= 0x4000u;
    } else if (action == 87) {
        d = 2;
        a = 1;
    } else if ((object->flags & kPlayerFlagAttacking) != 0) {
        d = 1;
        a = 1;
        const bool combo = (action >= 61 && action <= 63) || (action >= 66 && action <= 68);
        if (combo || vantu->attackHold >= 2) body.flags |= 0x4000u;
    }
    body.strength = uint8_t((body.strength & 0xF0) | (d << 2 | a));
    CollisionShape& sphere = record->shapes[1];
    if (action == 63 || action == 68) sphere.flags &= ~0x10u;
    else sphere.flags |= 0x10u;
}

// 5. The combo reach: four words at 0.4 of the hero row's, else the row's.
void SetComboReach(ObjectWork* object, PlayerWork* work, VantuWork* vantu) {
    const PlayerPhysicsParams& row = PlayerPhysicsTable[0];
    const uint8_t action = object->action;
    const bool reach = (action >= 61 && action <= 63) || (action >= 66 && action <= 68) || vantu->attackHold >= 2;
    const float f = reach ? 0.4f : 1.0f;
    work->physics.bodyHeight = row.bodyHeight * f;
    work->physics.bodyRadius = row.bodyRadius * f;
    work->physics.groundFollowReach = row.groundFollowReach * f;
    work->physics.centreHeight = row.centreHeight * f;
    if (reach && object->collision != nullptr && object->collision->shapes != nullptr)
        object->collision->shapes[0].flags &= ~0x4000u;
}

constexpr int32_t kVantuJetSound = 8217;
constexpr uint32_t kVantuFlameRing = kPlayerUpgradeHeroFlameRing | kPlayerUpgradeRivalFlameRing;

// The robot double's exhaust while it runs: with the stick pushed over a
// tenth at jogging speed or more, a puff (the strong kind over nine tenths)
// and five more levels of the jet exhaust.
void VantuRunJet(ObjectWork* object, PlayerWork* work, VantuWork* vantu) {
    if (work->kind != kVantuKindDouble) return;
    int32_t angle = 0;
    float magnitude = 0.0f;
    GetPlayerStickInput(object, work, &angle, &magnitude);
    if (work->localSpeed.x < work->physics.jogSpeed || magnitude <= 0.1f) return;
    StartRDJet(work->playerNumber, magnitude > 0.9f ? 1 : 0, 1.0f);
    vantu->jetLevel = int16_t(vantu->jetLevel + 5);
    PlaySoundEffectTimed(kVantuJetSound, SoundOwnerKey(object), 1, 0, 5);
}

// Running (action 1), with the head-on wall crash.
void VantuRunStep(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu) {
    const int16_t current = work->motion.current, previous = work->motion.previous;
    if ((previous == 27 && current != 27) || (previous == 175 && current != 175))
        work->localSpeed.x += work->physics.walkSpeed;
    CalcPlayerGroundAccel(object, velocity, work);
    IntegratePlayerSpeed(object, work, velocity);
    if (PlayerCollideAndMove(object, velocity, work) == kPlayerMoveStopped) {
        if (CurrentStage != 31) {
            const int32_t sound = VantuSoundFor(VantuSound::WallCrash, work->kind);
            if (sound >= 0) PlaySoundEffectAt(&object->pos, sound, 0, 0, 0);
        }
        Vibrate(work->playerNumber, 0, 0, 3);
        object->action = 16;
        work->motion.requested = 24;
        CrashStar(work->playerNumber);
        work->localSpeed.x *= -0.3f;
        work->localSpeed.z *= -0.3f;
        return;
    }
    UpdatePlayerSpeedFromVelocity(object, velocity, work);
    SetPlayerRunMotion(work, object);
    VantuRunJet(object, work, vantu);
}

// The board's wall test. The ride presses the board onto the ground, so its
// move never meets a wall square on in all three dimensions: the move reports
// a touch (1) where a runner would be stopped (2). The board therefore looks
// at the wall itself: head-on when the wall's normal lies within 4096 angle
// units of the reversed move, both taken across the ground's up.
bool BoardMetWallHeadOn(int32_t result, const VxVector& move, const PlayerWork* work) {
    if (result == kPlayerMoveStopped) return true;
    if (result != kPlayerMoveSliding) return false;
    constexpr float kHeadOnCos = 0.9238795f;  // cos 22.5 degrees
    VxVector up = work->surfaceUp;
    if (vxVectorLength(&up) < 0.01f) up = {-Gravity.direction.x, -Gravity.direction.y, -Gravity.direction.z};
    vxNormalize(&up);
    auto across = [&up](VxVector v) {
        const float along = v.x * up.x + v.y * up.y + v.z * up.z;
        v = {v.x - along * up.x, v.y - along * up.y, v.z - along * up.z};
        const float length = vxVectorLength(&v);
        return length > 0.0001f ? VxVector{v.x / length, v.y / length, v.z / length} : VxVector{0.0f, 0.0f, 0.0f};
    };
    const VxVector d = across(move), n = across(work->wallNormal);
    return -(d.x * n.x + d.y * n.y + d.z * n.z) >= kHeadOnCos;
}

// Homing slide-off: the part of the velocity into the wall is removed.
void HomingSlideOff(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, int32_t hit) {
    PlayerVelocity* v = PlayerVelocityOf(velocity);
    const float speed = vxVectorLength(&v->velocity), normal = vxVectorLength(&work->wallNormal);
    if (hit == 0 || speed <= 0.01f || normal <= 0.01f) {
        UpdatePlayerSpeedFromVelocity(object, velocity, work);
        return;
    }
    VxVector local = v->velocity;
    VxVector n = work->wallNormal;
    VectorToObjectLocal(&local, object);
    VectorToObjectLocal(&n, object);
    const float into = (local.x * n.x + local.y * n.y + local.z * n.z) / normal;
    if (into < 0.0f) {
        local.x -= into * n.x / normal;
        local.y -= into * n.y / normal;
        local.z -= into * n.z / normal;
    }
    work->localSpeed = local;
    VectorToObjectWorld(&local, object);
    v->velocity = local;
}

void Physics(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, VantuWork* vantu) {
    const uint8_t action = object->action;
    switch (action) {
        case 0:
            TurnPlayerByStick(object, velocity, work);
            GroundMove(object, velocity, work);
            SetPlayerStandMotion(object, velocity, work);
            break;
        case 1: VantuRunStep(object, velocity, work, vantu); break;
        case 2:
            CalcPlayerPathAccel(object, work);
            IntegratePlayerSpeedStraight(object, work, velocity);
            MovePlayerAlongPathAligned(work, object, velocity);
            SetPlayerRunMotion(work, object);
            break;
        case 3:
            TurnPlayerByStick(object, velocity, work);
            CalcPlayerBrakeAccel(work, object, velocity);
            Tail(object, velocity, work);
            StartVantuAfterimage(work->playerNumber, VantuAfterimageKind::Charge);
            break;
        case 4:
            TurnPlayerByStick(object, velocity, work);
            CalcPlayerSlideAccel(velocity, object, work);
            Tail(object, velocity, work);
            if (work->localSpeed.x >= work->physics.jogSpeed) {
                StartVantuAfterimage(work->playerNumber, VantuAfterimageKind::Roll);
                CreateHomingTrail(work->playerNumber);
                vantu->contactHistory |= 1;
            }
            break;
        case 5:
            CalcPlayerSlideAccel(velocity, object, work);
            IntegratePlayerSpeedStraight(object, work, velocity);
            MovePlayerAlongPath(work, object, velocity);
            StartVantuAfterimage(work->playerNumber, VantuAfterimageKind::Roll);
            break;
        case 6:
        case 69:
            AlignPlayerToGravityInAir(object, work);
            if (action != 6 || TurnPlayerTowardTarget(object, velocity, work) == 0)
                CalcPlayerAirAccel(work, object, velocity);
            Tail(object, velocity, work);
            StartVantuAfterimage(work->playerNumber,
                                 action == 6 ? VantuAfterimageKind::Jump : VantuAfterimageKind::Bounce);
            break;
        case 7:
        case 70:
        case 73:
            if (action != 7) AlignPlayerToGravityInAir(object, work);
            CalcPlayerAirAccel(work, object, velocity);
            Tail(object, velocity, work);
            break;
        case 8:
        case 31:
            if (work->localSpeed.y >= work->physics.execSpeedThreshold) CalcPlayerFrictionAccel(velocity, object, work);
            else CalcPlayerAirAccel(work, object, velocity);
            Tail(object, velocity, work);
            break;
        case 9:
            CalcPlayerFallAccel(velocity, object, work);
            Tail(object, velocity, work);
            break;
        case 10:
            AlignPlayerToGravityInAir(object, work);
            if (work->motion.requested == 74) CalcPlayerFallAccel(velocity, object, work);
            else if (TurnPlayerTowardTarget(object, velocity, work) == 0) CalcPlayerAirAccel(work, object, velocity);
            Tail(object, velocity, work);
            break;
        case 12:
        case 16:
        case 27:
        case 38:
        case 42:
        case 53:
        case 64:
        case 65:
            CalcPlayerBrakeAccel(work, object, velocity);
            Tail(object, velocity, work);
            break;
        case 13: {
            AlignPlayerToGravityInAir(object, work);
            MoveVantuAttackAction(object, velocity, work, vantu);
            const int32_t hit = PlayerCollideAndMove(object, velocity, work);
            HomingSlideOff(object, velocity, work, hit);
            break;
        }
        case 14:
            if (work->motion.requested == 19) {
                CalcPlayerBrakeAccel(work, object, velocity);
            } else {
                CalcPlayerSurfaceAccel(object, velocity, work);
                GetPlayerContactObjectFlags(work, object);
                if (work->motion.previous == 19 && (work->kind == 0 || work->kind == 1) && CurrentStage != 31)
                    PlaySoundEffectAt(&object->pos, work->kind == 1 ? 12312 : 12294, 0, 0, 0);
            }
            IntegratePlayerSpeedOnObject(object, work, velocity, false, nullptr);
            PlayerCollideAndMove(object, velocity, work);
            UpdatePlayerSpeedFromVelocity(object, velocity, work);
            break;
        case 15:
            if ((object->flags & kPlayerFlagsGrounded) != 0) AlignPlayerToGravityInAir(object, work);
            CalcPlayerBrakeAccel(work, object, velocity);
            Tail(object, velocity, work);
            break;
        case 17:
            TurnPlayerDownSlope(work, object, velocity);
            CalcPlayerFrictionAccel(velocity, object, work);
            Tail(object, velocity, work);
            break;
        case 19:
        case 20:
        case 41:
        case 43:
        case 49:
        case 74:
            CalcPlayerFrictionAccel(velocity, object, work);
            Tail(object, velocity, work);
            break;
        case 21:
            TurnPlayerByStick(object, velocity, work);
            GroundMove(object, velocity, work);
            if (work->motion.requested != 33) SetPlayerSlopeStandMotion(object, work);
            break;
        case 22:
        case 23:
            KeepPlayerAtAttachRadius(velocity, object, work);
            CalcPlayerSurfaceAccel(object, velocity, work);
            IntegratePlayerSpeedOnObject(object, work, velocity, false, nullptr);
            PlayerCollideAndMove(object, velocity, work);
            UpdatePlayerSpeedFromVelocity(object, velocity, work);
            break;
        case 25:
            if (work->motion.previous == 34 && work->motion.current != 34)
                work->localSpeed.x += work->physics.walkSpeed;
            GroundMove(object, velocity, work);
            SetPlayerRunMotion(work, object);
            break;
        case 26:
        case 33:
            if (action == 33) AlignPlayerToGravityInAir(object, work);
            TurnPlayerToNearestTarget(work, object, velocity, 1);
            CalcPlayerFrictionAccel(velocity, object, work);
            Tail(object, velocity, work);
            break;
        case 28:
        case 29:
            AlignPlayerToGravityInAir(object, work);
            if (TurnPlayerTowardTarget(object, velocity, work) == 0) CalcPlayerAirAccel(work, object, velocity);
            Tail(object, velocity, work);
            break;
        case 30:
            CalcPlayerAirAccel(work, object, velocity);
            Tail(object, velocity, work);
            break;
        case 32:
            CalcPlayerSurfaceAccel(object, velocity, work);
            IntegratePlayerSpeedOnObject(object, work, velocity, false, nullptr);
            PlayerCollideAndMove(object, velocity, work);
            UpdatePlayerSpeedFromVelocity(object, velocity, work);
            GetPlayerContactObjectFlags(work, object);
            break;
        case 34:
            if ((work->attachedObject != nullptr || FindAttachableObject(work, object) != 0) &&
                IsAttachedObjectKind13(object, work) != 0)
                SwingPlayerOnAttachedObject(object, work);
            break;
        case 35: {
            Task* carried = work->carriedObject;
            if (carried != nullptr && carried->velocityWork != nullptr) {
                const float f = work->motion.frame * 0.01f;
                PlayerVelocityOf(carried->velocityWork)->push = {f, f, f};
            }
            CalcPlayerFrictionAccel(velocity, object, work);
            Tail(object, velocity, work);
            break;
        }
        case 44:
            TurnPlayerToRideObject(object, velocity, work);
            CalcPlayerFrictionAccel(velocity, object, work);
            Tail(object, velocity, work);
            break;
        case 52:
            AlignPlayerToGravityInAir(object, work);
            if (work->noControlTimer < 1) CalcPlayerPathSteerAccel(object, velocity, work);
            else CalcPlayerFallAccel(velocity, object, work);
            IntegratePlayerSpeedFineStop(object, work, velocity);
            PlayerCollideAndMove(object, velocity, work);
            UpdatePlayerSpeedFromVelocity(object, velocity, work);
            break;
        case 55: {
            VxVector centre{};
            if (object->collision != nullptr && object->collision->shapes != nullptr)
                centre = object->collision->shapes[0].centre;
            const GroundProbe& probe = work->probes[0];
            const float depth = probe.aboveHeight - centre.y;
            if ((work->motion.flags & kMotionEnded) != 0 && depth > 0.0f && (probe.aboveAttributes & 0x2) != 0)
                work->localSpeed.y = std::fmin(depth, 0.4f);
            else work->localSpeed.y = 0.0f;
            AlignPlayerToGravityInAir(object, work);
            CalcPlayerBrakeAccel(work, object, velocity);
            Tail(object, velocity, work);
            break;
        }
        case 56:
            AlignPlayerToGravityInAir(object, work);
            if (work->motion.current == 199) TurnPlayerByStickLimited(object, velocity, work);
            else CalcPlayerAirAccelNoGravity(work, object, velocity);
            work->localSpeed.x = std::fmin(std::fmax(work->localSpeed.x, -0.5f), 0.5f);
            Tail(object, velocity, work);
            work->motionSpeed = work->localSpeed.x;
            break;
        case 57:
            if (work->motion.current == 202) {
                CalcPlayerPathSteerAccel(object, velocity, work);
                IntegratePlayerSpeedFineStop(object, work, velocity);
                PlayerCollideAndMove(object, velocity, work);
                UpdatePlayerSpeedFromVelocity(object, velocity, work);
            } else {
                AlignPlayerToGravityInAir(object, work);
                CalcPlayerBrakeAccel(work, object, velocity);
                Tail(object, velocity, work);
            }
            break;
        case 58: MovePlayerFreely(object, work); break;
        case 61:
        case 62:
        case 63:
        case 66:
        case 67:
        case 68:
            TurnPlayerToNearestTarget(work, object, velocity, 6);
            CalcPlayerFallAccel(velocity, object, work);
            Tail(object, velocity, work);
            if ((work->upgrades & kVantuFlameRing) != 0) CreateDashSpark(work->playerNumber);
            break;
        case 71:
            UpdateVantuGrind(object, velocity, work, vantu);
            IntegratePlayerSpeedStraight(object, work, velocity);
            MovePlayerAlongPath(work, object, velocity);
            break;
        case 72:
            UpdateVantuHang(object, velocity, work, vantu);
            IntegratePlayerSpeedStraight(object, work, velocity);
            MovePlayerAlongPathFree(object, velocity, work);
            break;
        case 75:
        case 87:
            AlignPlayerToGravityInAir(object, work);
            CalcPlayerFallAccel(velocity, object, work);
            Tail(object, velocity, work);
            break;
        case 76:
        case 77:
            CalcPlayerRideAccel(object, work, velocity, action == 77 ? 13.8f : 7.82f);
            IntegratePlayerSpeed(object, work, velocity);
            {
                const VxVector move = PlayerVelocityOf(velocity)->velocity;
                if (BoardMetWallHeadOn(PlayerCollideAndMove(object, velocity, work), move, work))
                    CrashVantuBoard(object, velocity, work);
                else UpdateVantuBoard(velocity, object, work);
            }
            if (action == 76) PlayVantuBoardSound(object, work);
            break;
        case 78:
        case 82:
            CalcPlayerRideBrakeAccel(object, work, velocity);
            Tail(object, velocity, work);
            break;
        case 79:
        case 80:
            AlignPlayerToGravityInAir(object, work);
            CalcPlayerRideAirAccel(object, work, velocity);
            Tail(object, velocity, work);
            break;
        case 81:
            AlignPlayerToGravityInAir(object, work);
            CalcPlayerRideFallAccel(object, work, velocity);
            IntegratePlayerSpeed(object, work, velocity);
            if (PlayerCollideAndMove(object, velocity, work) != 0) work->motion.requested = 129;
            UpdatePlayerSpeedFromVelocity(object, velocity, work);
            break;
        case 59:
        case 60:
            MoveVantuAttackAction(object, velocity, work, vantu);
            if (action == 60) CreateHomingTrail(work->playerNumber);
            break;
        default: break;  // no movement
    }
}

// 11. The quills follow the distance moved.
void UpdateQuills(ObjectWork* object, PlayerWork* work, VantuWork* vantu) {
    VertexDeformer* deformer = vantu->deformer;
    if (deformer == nullptr) return;
    float displacement = 0.0f;
    const bool rival = work->kind == kVantuKindRival;
    if (work->kind == kVantuKindHero || rival) {
        VxVector d = {object->pos.x - vantu->previousPosition.x, object->pos.y - vantu->previousPosition.y,
                      object->pos.z - vantu->previousPosition.z};
        displacement = vxVectorLength(&d) * (rival ? 0.2f : 0.25f);
        vantu->previousPosition = object->pos;
    }
    if (std::fabs(displacement) > std::fabs(deformer->factor)) deformer->factor = displacement;
    if (std::fabs(displacement) >= (rival ? 0.64f : 0.8f)) {
        const float r = float(crt::rand()) / 32768.0f;
        deformer->phase += rival ? crt::FloatToInt(r * 4096.0f + 6144.0f) : crt::FloatToInt(r * 8192.0f + 8192.0f);
    } else if (std::fabs(displacement) > 0.4f) {
        deformer->phase = 0x4000;
    }
    UpdateVertexDeformer(deformer);
}

// 12. The carried object, the contact history, the floor probe and the
// collision registration (off in the event poses).
void Register(Task* task, ObjectWork* object, PlayerWork* work, VantuWork* vantu) {
    CheckPlayerCarriedObject(object, work);
    vantu->contactHistory = uint8_t(vantu->contactHistory << 1);
    ProbePlayerFloorAndCeiling(object, work);
    CollisionRecord* record = object->collision;
    if (record == nullptr) return;
    const int16_t motion = work->motion.current;
    if (motion == 54 || motion == 85 || object->action == 54) {
        record->lastPartnerShape = -1;
        record->lastPartner = nullptr;
        record->flags = uint16_t(record->flags & ~0x1F);
        return;
    }
    CollisionRegister(task);
    CollisionSetRadius(task, vxVectorLength(&work->localSpeed) + work->physics.bodyHeight);
}

}  // namespace

void PlaceVantuCollision(ObjectWork* object, VantuWork* vantu) {
    CollisionRecord* record = object->collision;
    if (record == nullptr || record->shapes == nullptr) return;
    const float h = vantu->player.physics.centreHeight;
    VxVector offset = {0.0f, object->action == 72 ? -h : h, 0.0f};
    VectorToObjectWorld(&offset, object);
    const VxVector centre = {object->pos.x + offset.x, object->pos.y + offset.y, object->pos.z + offset.z};
    for (int i = 0; i < record->shapeCount && i < 2; ++i) {
        record->shapes[i].centre = centre;
        record->shapes[i].flags |= 0x20u;
    }
}

void VantuTheSprinter(Task* task) {
    auto* vantu = reinterpret_cast<VantuWork*>(task->userWork);
    ObjectWork* object = task->objectWork;
    PlayerVelocityWork* velocity = task->velocityWork;
    if (vantu == nullptr || object == nullptr || velocity == nullptr || vantu->player.sphereQuery == nullptr) return;
    PlayerWork* work = &vantu->player;
    // 1. Player 1 on stage 40 runs with the second gravity.
    const bool secondGravity = work->playerNumber != 0 && CurrentStage == 40;
    GravityState saved = Gravity;
    if (secondGravity) {
        Gravity.direction = Gravity.direction2;
        Gravity.angleX = saved.extra[0];
        Gravity.angleZ = saved.extra[1];
    }
    // 2, 3.
    UpdatePlayerGroundContact(task, object, velocity, work);
    const bool frozen = Frozen(work);
    if (!frozen) {
        VantuActionStep(object, velocity, work, vantu);
        vantu->spinAngle += 0x400;
        vantu->ballAngle += 0x2000;
    }
    // 4, 5.
    SetCollisionStrength(object, work, vantu);
    SetComboReach(object, work, vantu);
    // 6. The robot double's jet exhaust: a boost puff of its level, which fades.
    if (!frozen && work->kind == kVantuKindDouble && vantu->jetLevel > 0) {
        if (vantu->jetLevel > 8) vantu->jetLevel = 8;
        StartRDJet(work->playerNumber, 3, float(vantu->jetLevel) * 0.125f);
        --vantu->jetLevel;
    }
    if (!frozen) {
        // 8-11.
        if ((object->flags & kPlayerFlagRotatedBody) != 0) ++vantu->chargeTimer;
        Physics(object, velocity, work, vantu);
        PlayerMotionControlExec(&work->motion);
    }
    PlaceVantuCollision(object, vantu);
    if (!frozen) UpdateQuills(object, work, vantu);
    // 12-14.
    Register(task, object, work, vantu);
    ResetPlayerFrameState(velocity, object, work);
    if (secondGravity) Gravity = saved;
    RecordPlayerRunTrace(object, work);  // player 0's path for the exit report
}
