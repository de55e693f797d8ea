// The walker's exec and its action machine: every frame the ground contact,
// the action decision (damage, offered actions, requests, the transition of
// the current action), the gun, the movement of the action, the motion and
// the collision shapes.
#include <cmath>

#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "src/sound/adx.h"
#include "src/land/c_colli.h"
#include "src/figure/commoneffect/crash_star.h"
#include "src/figure/commoneffect/powder.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/walker/walker_work.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/player/player_action_kit.h"
#include "src/player/player_actions.h"
#include "src/player/player_carry.h"
#include "src/player/player_input.h"
#include "src/player/player_move.h"
#include "src/player/player_path.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"

namespace {

namespace kit = player_kit;

PlayerVelocityWork* VelocityOf(const WalkerWork* walker) {
    return PlayerVelocityWorks[walker->player.playerNumber & 7];
}
bool Controlled(const ObjectWork* object) { return (object->flags & kPlayerFlagNoControl) == 0; }
bool WalkerJumpPressed(const PlayerWork* work) { return kit::Buttons(work).aPressed != 0; }
bool JumpHeld(const PlayerWork* work) { return kit::Buttons(work).aHeld != 0; }
bool WalkerActionPressed(const PlayerWork* work) { return kit::Buttons(work).actionPressed != 0; }
float SpeedLength(const PlayerWork* work) { return vxVectorLength(&work->localSpeed); }
void Stand(ObjectWork* object, WalkerWork* walker) {
    SetPlayerStandAction(object, &walker->player, VelocityOf(walker));
}
// Effects by kind: the first alternative (13), the second (14), the others.
int32_t ByKind(const PlayerWork* work, int32_t kind13, int32_t kind14, int32_t other) {
    return work->kind == kWalkerKindFerrinAlt ? kind13 : work->kind == kWalkerKindGrimboltAlt ? kind14 : other;
}

void BrakeMove(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    CalcPlayerBrakeAccel(work, object, velocity);
    kit::StepMove(object, velocity, work);
}

// The hover entry of actions 6 and 15: 1 when the walker's upgrade lets it.
bool EnterHover(ObjectWork* object, WalkerWork* walker) {
    PlayerWork* work = &walker->player;
    if (work->characterId == kWalkerIdGrimbolt && (work->upgrades & kPlayerUpgradeScientistWalkerJetEngine) != 0) {
        kit::Go(object, work, 60, 127);
    } else if (work->characterId == kWalkerIdFerrin && (work->upgrades & kPlayerUpgradeFoxWalkerBooster) != 0) {
        kit::Go(object, work, 60, 179);
    } else {
        return false;
    }
    kit::Clear(object, kPlayerFlagsBallPose);
    return true;
}

// Touching the ground from a jump, a fall or the hover.
void WalkerLand(ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker) {
    PlayerWork* work = &walker->player;
    if (kit::StickAway(object, work) && work->localSpeed.x > 0.0f) {
        kit::Go(object, work, 12, 18);
        work->motion.next = 6;
    } else {
        kit::TakeTargetTilt(object, velocity);
        if (CheckPlayerStop(object, work, velocity) == 0) {
            kit::Go(object, work, 1, 6);
        } else {
            const bool soft =
                SpeedLength(work) < 3.0f || (walker->aimActive != 0 && work->kind != kWalkerKindGrimboltAlt);
            work->motion.requested = soft ? 16 : 17;
            if (!soft) Vibrate(work->playerNumber, 0, 0, 6);
            work->motion.next = 0;
        }
    }
    kit::Clear(object, kPlayerFlagsBallPose);
    const int32_t player = work->playerNumber;
    SpawnWalkerJetStopPuffs(player, &walker->jetPoints[kWalkerJetDirection1], &walker->jetPoints[kWalkerJetPoint1]);
    SpawnWalkerJetStopPuffs(player, &walker->jetPoints[kWalkerJetDirection2], &walker->jetPoints[kWalkerJetPoint2]);
    PlaySoundEffect(0x2003, 0, 0, 0);
}

// The jump of the transitions: flag 0x4000 clear and the jump pressed.
bool TryJump(ObjectWork* object, WalkerWork* walker) {
    if ((object->flags & kPlayerFlagNoControl) != 0 || !WalkerJumpPressed(&walker->player)) return false;
    WalkerJump(object, walker);
    return true;
}
bool WalkerFall(ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker) {
    return CheckPlayerFall(object, velocity, &walker->player) != 0;
}

// Action 0's walking start, shared by action 17.
bool StartWalking(ObjectWork* object, WalkerWork* walker) {
    PlayerWork* work = &walker->player;
    if (!HasUsableStick(object, work)) return false;
    kit::Go(object, work, 1, 6);
    return true;
}

// The damage step of the action machine.
void CheckDamage(ObjectWork* object, PlayerWork* work) {
    int16_t& countdown = PlayerImmunityTimer(object);
    if ((work->status & kPlayerStatusInvincible) != 0) {
        kit::Set(object, kPlayerFlagHurt);
        countdown = 0;
    } else if (countdown == 0) {
        if (CheckPlayerDamage(object, work) != 0) {
            kit::Clear(object, 0x3900);
            kit::Set(object, kPlayerFlagHurt);
            work->status = uint16_t(work->status & ~kPlayerStatusBarriers);
        } else {
            kit::Clear(object, kPlayerFlagHurt);
        }
    } else if (countdown > 0) {
        if (TimeStopOwner == 0) --countdown;
        kit::Clear(object, 0x4);
    }
}

// The footstep sound in the two windows of a walking cycle.
void Footsteps(ObjectWork* object, WalkerWork* walker) {
    PlayerWork* work = &walker->player;
    if (!kit::OnGround(object) || work->localSpeed.x < 0.1f) return;
    const PlayerMotionControl& c = work->motion;
    if (c.rows == nullptr || c.current < 0) return;
    const PlayerMotionRow& row = c.rows[c.current];
    const VxMotion* motion = row.motionSlot >= 0 && row.motionSlot < kCharacterMotionCount
                                 ? CharacterMotionTable[row.motionSlot].motion
                                 : nullptr;
    const int32_t frames = motion != nullptr ? int32_t(motion->frameCount) : 0;
    const float s = work->motionSpeed * row.frameSpeed;
    const float o = work->characterId == kWalkerIdGrimbolt ? 24.0f : 12.0f;
    const float m = o + float(frames / 2);
    const float f = c.frame;
    const bool inWindow = (f >= o && f < o + s) || (f >= m - s && f < m);
    if (!inWindow) {
        walker->stepSoundPlayed = 0;
        return;
    }
    if (walker->stepSoundPlayed != 0) return;
    PlaySoundEffectAt(&object->pos, ByKind(work, 0x201B, 0x201E, 0x2007), SoundOwnerKey(object), 0, 0);
    walker->stepSoundPlayed = 1;
}

void Walk(Task* task, ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker) {
    PlayerWork* work = &walker->player;
    const PlayerPhysicsParams& P = work->physics;
    const float lengthBefore = SpeedLength(work);
    // 1. Out of the turn-about with the brake speed.
    if (work->motion.previous == 27 && work->motion.current != 27) work->localSpeed.x += P.walkSpeed;
    // 2. The fox pilot's walker in costume 1 slides with the stick.
    if (work->kind == kWalkerIdFerrin && work->costume == 1) {
        int32_t angle = 0;
        float magnitude = 0.0f;
        if (GetPlayerStickInput(object, work, &angle, &magnitude) != 0 && magnitude > 0.97f) {
            VxVector v{0.25f * vxCos(angle), 0.0f, -0.25f * vxSin(angle)};
            const VxVector& w = PlayerVelocityOf(velocity)->velocity;
            v = {v.x + w.x, v.y + w.y, v.z + w.z};
            const float length = vxVectorLength(&v);
            if (length > P.freeRunSpeed) v = {v.x * 0.98f, v.y * 0.98f, v.z * 0.98f};
            SetPlayerVelocity(work->playerNumber, v.x, v.y, v.z);
        }
    }
    // 3. Ground move; a wall crash bumps the walker back.
    CalcPlayerGroundAccel(object, velocity, work);
    IntegratePlayerSpeed(object, work, velocity);
    if (PlayerCollideAndMove(object, velocity, work) == kPlayerMoveStopped) {
        object->action = 16;
        work->motion.requested = 24;
        CreateCrashStars(work->playerNumber);
        work->localSpeed.x = -work->localSpeed.x;
        work->localSpeed.z = -work->localSpeed.z;
        // The bump's motion stays: the walking motion, the jets and the
        // footsteps are for a walker that walks on.
        return;
    }
    UpdatePlayerSpeedFromVelocity(object, velocity, work);
    // 4. The walking, running or dashing motion.
    if (work->motion.requested != 27) WalkerSetRunMotion(walker);
    // 5. The fox pilot's walker's jets at speed.
    if (work->kind == kWalkerIdFerrin) {
        const float length = SpeedLength(work);
        if (length >= P.jogSpeed) {
            const VxVector& centre = WalkerPoint(walker, kWalkerBodyCentre);
            const VxVector& forward = WalkerPoint(walker, kWalkerForward);
            const VxVector origin{centre.x + forward.x * 7.5f, centre.y + forward.y * 7.5f,
                                  centre.z + forward.z * 7.5f};
            const float k = -0.5f * length;
            const VxVector jet{forward.x * k, forward.y * k, forward.z * k};
            SpawnWalkerJet(work->playerNumber, length > P.topSpeedBand ? 1 : 0, &jet, k, &origin);
            if (lengthBefore < P.topSpeedBand && length > P.topSpeedBand) {
                const VxVector back{forward.x * -4.0f, forward.y * -4.0f, forward.z * -4.0f};
                CreatePowder(&origin, 32, &back, work->playerNumber);
                SpawnWalkerCannonFire(work->playerNumber, &back, &origin);
            }
            walker->jetDust = int16_t(walker->jetDust + 6);
        }
    }
    // 6. Footsteps.
    Footsteps(object, walker);
    (void)task;
}

void Hover(ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker) {
    PlayerWork* work = &walker->player;
    const PlayerPhysicsParams& P = work->physics;
    // 1. The lift of stages 43 and 53, up to 120 above the start.
    if (CurrentStage == 43 || CurrentStage == 53) {
        if (object->pos.y <= walker->hoverStartHeight + 120.0f) {
            if (work->localSpeed.y < 1.5f) {
                PlayerVelocityOf(velocity)->velocity.y = P.gravity * 1.15f;
                PlaySoundEffectTimedAt(SoundOwnerKey(object), &object->pos, 9, 0, 0, 4);
            }
        } else {
            walker->hoverStartHeight = kWalkerNoHoverCeiling;
        }
    }
    // 2. The fox pilot's walker in costume 1 slides with the stick.
    if (work->kind == kWalkerIdFerrin && work->costume == 1) {
        int32_t angle = 0;
        float magnitude = 0.0f;
        if (GetPlayerStickInput(object, work, &angle, &magnitude) != 0 && magnitude > 0.97f) {
            VxVector v{0.25f * vxCos(angle), 0.0f, -0.25f * vxSin(angle)};
            const VxVector& w = PlayerVelocityOf(velocity)->velocity;
            v = {v.x + w.x, v.y + w.y, v.z + w.z};
            if (vxVectorLength(&v) > P.freeRunSpeed) v = {v.x * 0.98f, v.y * 0.98f, v.z * 0.98f};
            SetPlayerVelocity(work->playerNumber, v.x, v.y, v.z);
        }
    }
    // 3. The descent slowed to 0.35 a frame.
    AlignPlayerToGravityInAir(object, work);
    CalcPlayerAirAccel(work, object, velocity);
    // The integration adds the acceleration to the speed: the descent is held
    // at 0.35 a step after it.
    constexpr float kHoverSink = -0.35f;
    if (work->localSpeed.y < kHoverSink) work->localSpeed.y = kHoverSink;
    if (work->localSpeed.y + work->acceleration.y < kHoverSink) work->acceleration.y = kHoverSink - work->localSpeed.y;
    kit::StepMove(object, velocity, work);
    // 4. Exhaust, dust and the jet's sound.
    SpawnWalkerHoverExhaust(work->playerNumber, &work->probes[0], &object->pos);
    if (work->kind == kWalkerIdFerrin) walker->jetDust = int16_t(walker->jetDust + 8);
    HoldSoundEffectAt(SoundOwnerKey(object), &object->pos, 0x2009, 0);
}

// Action 55: rising to a floor above once the motion has ended.
void KnockedOverRise(ObjectWork* object, PlayerWork* work) {
    float up = 0.0f;
    const GroundProbe& probe = work->probes[0];
    const CollisionRecord* record = object->collision;
    if (kit::MotionEnded(work) && (probe.aboveAttributes & 0x2) != 0 && record != nullptr &&
        record->shapes != nullptr && probe.aboveHeight > record->shapes[0].centre.y)
        up = std::fmin(probe.aboveHeight - record->shapes[0].centre.y, 0.4f);
    work->localSpeed.y = up;
}

void MoveWalker(Task* task, ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker) {
    PlayerWork* work = &walker->player;
    const PlayerPhysicsParams& P = work->physics;
    switch (object->action) {
        case 0:
            CalcPlayerGroundAccel(object, velocity, work);
            kit::StepMove(object, velocity, work);
            if (work->kind != kWalkerKindGrimboltAlt && walker->aimActive != 0 && work->motion.requested == 17)
                work->motion.requested = 0;
            SetPlayerStandMotion(object, velocity, work);
            break;
        case 1: Walk(task, object, velocity, walker); break;
        case 2:
            if ((object->flags & kPlayerFlagNoControl) == 0) CalcPlayerPathAccel(object, work);
            IntegratePlayerSpeedStraight(object, work, velocity);
            MovePlayerAlongPath(work, object, velocity);
            break;
        case 6:
            kit::AirTurnOrAccel(object, velocity, work);
            kit::StepMove(object, velocity, work);
            break;
        case 7:
            CalcPlayerAirAccel(work, object, velocity);
            kit::StepMove(object, velocity, work);
            break;
        case 8:
            if (work->localSpeed.y >= P.execSpeedThreshold) CalcPlayerFrictionAccel(velocity, object, work);
            else CalcPlayerAirAccel(work, object, velocity);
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
        case 12: {
            BrakeMove(object, velocity, work);
            const bool slow =
                work->kind == kWalkerKindGrimboltAlt ? work->localSpeed.x <= 0.0f : work->localSpeed.x < P.walkSpeed;
            if (slow && kit::StickAway(object, work)) {
                kit::Go(object, work, 1, 27);
                TurnPlayerByStick(object, velocity, work);
                object->ang.y = PlayerVelocityOf(velocity)->target.y;
            }
            break;
        }
        case 15:
            AlignPlayerToGravityInAir(object, work);
            BrakeMove(object, velocity, work);
            break;
        case 16:
        case 38:
        case 42:
        case 53:
        case 61:
        case 62:
        case 63:
        case 64: BrakeMove(object, velocity, work); break;
        case 17:
            TurnPlayerDownSlope(work, object, velocity);
            CalcPlayerFrictionAccel(velocity, object, work);
            kit::StepMove(object, velocity, work);
            break;
        case 55:
            KnockedOverRise(object, work);
            AlignPlayerToGravityInAir(object, work);
            BrakeMove(object, velocity, work);
            break;
        case 56:
            AlignPlayerToGravityInAir(object, work);
            if (work->motion.current == 138 || work->motion.current == 189)
                TurnPlayerByStickLimited(object, velocity, work);
            else CalcPlayerAirAccelNoGravity(work, object, velocity);
            work->localSpeed.x = std::fmin(std::fmax(work->localSpeed.x, -0.5f), 0.5f);
            kit::StepMove(object, velocity, work);
            work->motionSpeed = work->localSpeed.x;
            break;
        case 57:
            if (kit::OnGround(object)) work->motion.requested = 60;
            AlignPlayerToGravityInAir(object, work);
            BrakeMove(object, velocity, work);
            break;
        case 58: WalkerMoveFreely(walker); break;
        case 60: Hover(object, velocity, walker); break;
        case 65:
            CalcPlayerFrictionAccel(velocity, object, work);
            kit::StepMove(object, velocity, work);
            break;
        case 67:
            CalcPlayerSlideAccel(velocity, object, work);
            kit::StepMove(object, velocity, work);
            break;
        default: break;
    }
}

// The transition of the current action (after the request check).
void Transition(ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker) {
    PlayerWork* work = &walker->player;
    const PlayerPhysicsParams& P = work->physics;
    const uint8_t action = object->action;
    // Actions that read no requests.
    if (action == 54) {
        if (object->nextAction == 15 && (object->flags & kPlayerFlagActionRequest) != 0) {
            Stand(object, walker);
            kit::Clear(object, kPlayerFlagsActionClear);
        }
        return;
    }
    if (action == 58) {
        if (WalkerJumpPressed(work)) kit::Go(object, work, 1, 6);
        return;
    }
    if (action == 67) {
        if (work->motion.requested != 24 && work->motion.requested != 25) Stand(object, walker);
        return;
    }
    if (WalkerTakeRequest(object, walker) != 0) return;
    switch (action) {
        case 0:
            if (RunWalkerListedAction(object, velocity, walker) != 0 || WalkerFall(object, velocity, walker) ||
                TryJump(object, walker))
                return;
            if (StartWalking(object, walker)) return;
            if (work->surfaceUp.y < 0.77f && SpeedLength(work) > P.actionSpeedThreshold) {
                const int16_t motion = TurnPlayerDownSlope(work, object, velocity) >= 0.0f ? 28 : 29;
                kit::Go(object, work, 17, motion);
            }
            return;
        case 1:
            if (RunWalkerListedAction(object, velocity, walker) != 0 || WalkerFall(object, velocity, walker) ||
                TryJump(object, walker))
                return;
            if (CheckPlayerStop(object, work, velocity) == 0 && kit::StickAway(object, work) &&
                work->localSpeed.x > P.walkSpeed) {
                kit::Go(object, work, 12, 18);
                work->motion.next = 6;
                PlaySoundEffect(ByKind(work, 0x201A, 0x201D, 0x2002), 0, 0, 0);
            }
            return;
        case 2:
            if (WalkerFall(object, velocity, walker) || TryJump(object, walker)) {
                kit::Clear(object, kPlayerFlagAutoRun);
            } else if (work->localSpeed.x < P.walkSpeed) {
                kit::Go(object, work, 1, 6);
                kit::Clear(object, kPlayerFlagAutoRun);
            } else if (CheckPlayerStop(object, work, velocity) != 0) {
                kit::Clear(object, kPlayerFlagAutoRun);
            }
            return;
        case 6: {
            if (kit::OnGround(object)) {
                WalkerLand(object, velocity, walker);
                return;
            }
            if ((work->status & kPlayerStatusMissed) == 0 && Controlled(object) && WalkerJumpPressed(work)) {
                EnterHover(object, walker);
                walker->hoverStartHeight = object->pos.y;
            } else if (Controlled(object) && CountPlayerJumpHold(work) != 0) {
                work->localSpeed.y += 0.8f * P.jumpLift;
            }
            const int16_t r = work->motion.requested;
            if ((r == 65 || r == 66 || r == 121 || r == 122 || r == 173 || r == 174) && work->localSpeed.y <= 0.0f)
                work->motion.requested = 67;
            return;
        }
        case 7:
        case 8: {
            const VxVector& v = PlayerVelocityOf(velocity)->velocity;
            const VxVector& g = Gravity.direction;
            if (v.x * g.x + v.y * g.y + v.z * g.z >= 0.0f) kit::Go(object, work, 10, 14);
            return;
        }
        case 10:
            if (kit::OnGround(object)) WalkerLand(object, velocity, walker);
            return;
        case 11:
            ++work->holdTimer;
            if (work->holdTimer > 180 || kit::StickFlicked(work) || WalkerJumpPressed(work) ||
                WalkerActionPressed(work)) {
                if (kit::OnGround(object)) {
                    kit::TakeTargetTilt(object, velocity);
                    Stand(object, walker);
                } else {
                    kit::Go(object, work, 10, 15);
                }
            }
            return;
        case 12:
            if (WalkerFall(object, velocity, walker) || TryJump(object, walker)) return;
            if (work->motion.requested != 18) Stand(object, walker);
            return;
        case 15: {
            const int16_t countdown = PlayerImmunityTimer(object);
            const bool allowed = (object->kind == 3 && countdown != 120) || (countdown <= 90 && CurrentStage != 29) ||
                                 (countdown <= 65 && CurrentStage == 29);
            if (allowed && kit::OnGround(object)) {
                kit::TakeTargetTilt(object, velocity);
                if (CheckPlayerStop(object, work, velocity) != 0) work->motion.requested = 22;
                else kit::Go(object, work, 1, 6);
            } else if (!kit::OnGround(object) && countdown <= 90 && Controlled(object) &&
                       (work->status & kPlayerStatusMissed) == 0 && JumpHeld(work)) {
                if (EnterHover(object, walker)) walker->hoverStartHeight = kWalkerNoHoverCeiling;
            }
            return;
        }
        case 16:
            if (work->motion.requested != 24 && work->motion.requested != 25 && !WalkerFall(object, velocity, walker))
                Stand(object, walker);
            return;
        case 17:
            if (RunWalkerListedAction(object, velocity, walker) != 0 || WalkerFall(object, velocity, walker) ||
                TryJump(object, walker))
                return;
            if (StartWalking(object, walker)) return;
            if (SpeedLength(work) < P.actionSpeedThreshold || work->surfaceUp.y > 0.98f) {
                object->action = 0;
                work->holdTimer = 0;
                work->motion.requested = 1;
            }
            return;
        case 38:
            if (kit::StickFlicked(work) || (kit::Control(work).pressed & 0x306FE) != 0) {
                walker->actionTimer = int16_t(walker->actionTimer - 20);
                if (walker->actionTimer < 1) Stand(object, walker);
            }
            return;
        case 42:
        case 53:
            if (kit::MotionEnded(work)) Stand(object, walker);
            return;
        case 45:
        case 48:
            if (!kit::MotionEnded(work)) object->action = 53;
            else Stand(object, walker);
            return;
        case 46:
        case 47:
            if (work->motion.current == 82 || work->motion.current == 83) object->action = 47;
            else Stand(object, walker);
            return;
        case 50: Stand(object, walker); return;
        case 51:
            if (Controlled(object) && WalkerJumpPressed(work)) WalkerJump(object, walker);
            return;
        case 60:
            if (kit::OnGround(object)) {
                WalkerLand(object, velocity, walker);
                StopSoundEffect(SoundOwnerKey(object), 0x2009);
            } else if (JumpHeld(work) && (work->status & kPlayerStatusMissed) == 0) {
                PlayerVelocityOf(velocity)->velocity.y += 0.85f * P.gravity;
            } else {
                kit::Go(object, work, 10, 15);
                StopSoundEffect(SoundOwnerKey(object), 0x2009);
            }
            return;
        case 61:
            if (work->motion.requested != 128) {
                Stand(object, walker);
                kit::Clear(object, kPlayerFlagAttacking);
            }
            return;
        case 62:
            if (work->motion.requested != 180) {
                Stand(object, walker);
                kit::Clear(object, kPlayerFlagAttacking);
            }
            return;
        case 63:
            if (work->motion.previous == 131) Stand(object, walker);
            return;
        case 64:
            if (work->motion.previous == 132) Stand(object, walker);
            return;
        case 65: {
            ++walker->actionTimer;
            const int16_t limit = work->kind == kWalkerKindGrimboltAlt ? 220 : 160;
            if (walker->actionTimer > limit) {
                Stand(object, walker);
            } else if (work->kind == kWalkerIdGrimbolt) {
                const VxMotion* cannon = CharacterMotionTable[kWalkerCannonMotion].motion;
                walker->cannonFrame = float(cannon != nullptr ? cannon->frameCount : 0) + 2.0f;
            }
            return;
        }
        default: return;
    }
}

}  // namespace

void GrimboltWalker(Task* task) {
    ObjectWork* object = task->objectWork;
    PlayerVelocityWork* velocity = task->velocityWork;
    WalkerWork* walker = WalkerOf(task);
    if (object == nullptr || velocity == nullptr || walker == nullptr || walker->player.sphereQuery == nullptr) return;
    PlayerWork* work = &walker->player;
    // 1, 2. Ground contact; this frame's aim bytes start clear.
    UpdatePlayerGroundContact(task, object, velocity, work);
    walker->aimActive = 0;
    walker->launchPulse = 0;
    walker->locksOut = 0;
    // 3. The action decision; a destroyed or knocked-over walker only revives.
    if (object->action == 57 || object->action == 55) {
        if (object->nextAction == kPlayerActionRestartRequest) {
            kit::Clear(object, 0x3C);
            work->status = uint16_t(work->status & ~kPlayerStatusRestartClear);
            WalkerSetHealthGauge(walker);
            Stand(object, walker);
        }
    } else {
        WalkerRunActions(object, velocity, walker);
    }
    // 4. Gun, lock-on and special indicators.
    WalkerRunGun(task, object, velocity, walker);
    // 5. Movement.
    MoveWalker(task, object, velocity, walker);
    // 6, 7. Motion, shapes, floor and ceiling, collision.
    PlayerMotionControlExec(&work->motion);
    WalkerPlaceBodyShapes(object, walker);
    ProbePlayerFloorAndCeiling(object, work);
    WalkerUpdateCollision(task, object, walker);
    if (work->motion.requested != 54 && work->motion.requested != 85 && object->action != 54) CollisionRegister(task);
    // 8.
    ResetPlayerFrameState(velocity, object, work);
    RecordPlayerRunTrace(object, work);
}

void WalkerRunActions(ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker) {
    PlayerWork* work = &walker->player;
    // 1. Damage.
    CheckDamage(object, work);
    // 2-7. The offered actions.
    OfferWalkerSpecials(object, walker);
    if (object->action == 0) PushPlayerUpgradeAction(work);
    if (kit::OnGround(object) && object->action <= 1 && work->offeredAction == 50) PushActionRequest(work, 50);
    if (walker->pendingLocks > 0) PushActionRequest(work, 66);
    if (CanWalkerCloseAttack(object, walker) != 0) {
        const int32_t entry = work->kind == kWalkerKindGrimboltAlt     ? 62
                              : work->characterId == kWalkerIdGrimbolt ? 61
                                                                       : 62;
        PushActionRequest(work, entry);
    }
    if (object->action == 0) {
        if (work->requestCount == 0) PushActionRequest(work, 3);
        PushActionRequest(work, 42);
    }
    // 8. The transition of the current action.
    Transition(object, velocity, walker);
}

int32_t WalkerTakeRequest(ObjectWork* object, WalkerWork* walker) {
    if ((object->flags & kPlayerFlagActionRequest) == 0) return 0;
    PlayerWork* work = &walker->player;
    PlayerVelocityWork* velocity = VelocityOf(walker);
    switch (object->nextAction) {
        case 1:
            kit::Go(object, work, 2, 8);
            work->pathDistance = 0.0f;
            kit::Clear(object, kPlayerFlagsBallPose);
            kit::Set(object, kPlayerFlagAutoRun);
            return 1;
        case 4:
        case 16: kit::Go(object, work, 7, 13); break;
        case 5: kit::Go(object, work, 10, 74); break;
        case 6: kit::Go(object, work, 8, 13); break;
        case 8: kit::Go(object, work, 10, 23); break;
        case 9: {
            int32_t motion = work->actionArgument;
            if (motion == 86 && StageMotion86Gate == 0) motion = 0;
            kit::Go(object, work, 18, int16_t(motion));
            if (velocity != nullptr) ClearPlayerSpeed(work, velocity);
            break;
        }
        case 15: Stand(object, walker); break;
        case 17:
            if (object->action == 1 || work->localSpeed.x > work->physics.jogSpeed) {
                work->pathDistance = 0.0f;
                kit::Clear(object, kPlayerFlagsBallPose);
                kit::Set(object, kPlayerFlagAutoRun);
            }
            return 0;
        case 20:
            kit::Go(object, work, 51, int16_t(work->actionArgument));
            if (velocity != nullptr) ClearPlayerSpeed(work, velocity);
            break;
        case 24:
            kit::Go(object, work, 16, 24);
            CreateCrashStars(work->playerNumber);
            break;
        case 25:
            kit::Go(object, work, 53, 56);
            work->underwaterCounter = 0;
            break;
        case 27: kit::Go(object, work, 55, 57); break;
        case 28:
            kit::Go(object, work, 56, 6);
            if (velocity != nullptr) ClearPlayerSpeed(work, velocity);
            break;
        case 33: {
            const int32_t motion = work->actionArgument;
            kit::Go(object, work, 53, int16_t(motion));
            if (motion == 54 || motion == 85 || motion == 86) walker->gunYaw = 0;
            break;
        }
        case 36:
            kit::Clear(object, 0x3C);
            work->status = uint16_t(work->status & ~kPlayerStatusRestartClear);
            WalkerSetHealthGauge(walker);
            Stand(object, walker);
            walker->gunYaw = 0;
            break;
        case 37:
            kit::Go(object, work, 57, 59);
            PlayVoice(2, work->kind == kWalkerIdFerrin ? 0x68D : 0x68C);
            break;
        default: return 0;
    }
    kit::Clear(object, kPlayerFlagsActionClear);
    return 1;
}

int32_t RunWalkerListedAction(ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker) {
    PlayerWork* work = &walker->player;
    if (!WalkerActionPressed(work) || work->requestCount <= 0) return 0;
    const int count = work->requestCount < 8 ? work->requestCount : 8;
    int8_t chosen = work->requests[0];
    for (int i = 0; i < count; ++i)
        if (work->requests[i] == work->offeredAction) chosen = work->offeredAction;
    work->actionBytes[0] = chosen;
    switch (chosen) {
        case 10: SetPlayerFallAction(work, object); return 1;
        case 42: SetPlayerAction42(work, object); return 1;
        case 45: StartPlayerFluteAction45(work, object); return 1;
        case 46: StartPlayerFluteAction46(work, object); return 1;
        case 48:
            kit::Go(object, work, 48, 84);
            work->motion.next = 0;
            kit::Clear(object, kPlayerFlagsActionClear);
            return 1;
        case 50:
            kit::Go(object, work, 50, 0);
            kit::Clear(object, kPlayerFlagsActionClear);
            return 1;
        case 61: WalkerStartCloseAttack(object, velocity, walker); return 1;
        case 62: WalkerStartCloseAttackAlt(object, velocity, walker); return 1;
        case 63: WalkerStartSpecial1(object, velocity, walker); return 1;
        case 64: WalkerStartSpecial2(object, velocity, walker); return 1;
        case 65: WalkerStartSpecial3(object, velocity, walker); return 1;
        default: return 0;
    }
}

int32_t OfferWalkerSpecials(ObjectWork* object, WalkerWork* walker) {
    const PlayerWork* work = &walker->player;
    const int32_t player = work->playerNumber;
    if (TwoPlayerMode == 0 && CurrentStage != 29) return 0;
    if (player < 0 || player > 1 || SpecialCooldown[player] > 0 || StageEnded != 0) return 0;
    if (object->action > 1) return 0;
    int32_t entry = 0;
    if (SpecialReady[player][2] == 1) entry = 65;
    else if (SpecialReady[player][1] == 1) entry = 64;
    else if (SpecialReady[player][0] == 1) entry = 63;
    if (entry == 0) return 0;
    PushActionRequest(&walker->player, entry);
    return 1;
}

int32_t WalkerJump(ObjectWork* object, WalkerWork* walker) {
    if (walker->player.localSpeed.x > walker->player.physics.jogSpeed) WalkerStartRunningJump(object, walker);
    else WalkerStartJump(object, walker);
    return 1;
}

namespace {
void StartJumpCommon(ObjectWork* object, WalkerWork* walker, int16_t motion) {
    PlayerWork* work = &walker->player;
    PlayerVelocityWork* velocity = VelocityOf(walker);
    Task* under = work->objectUnder;
    if (under != nullptr && under->auxWork != nullptr && velocity != nullptr) {
        const auto* words = reinterpret_cast<const float*>(under->auxWork);
        PlayerVelocityOf(velocity)->push = {words[0], words[1], words[2]};
    }
    work->localSpeed.y = work->physics.jumpSpeed;
    kit::Go(object, work, 6, motion);
    kit::Clear(object, 0x2502);
    work->noControlTimer = 0;
    int32_t sound = 0x2001, positional = 0x300A;
    switch (work->kind) {
        case kWalkerKindFerrinAlt: sound = 0x2019, positional = 0x3012; break;
        case kWalkerKindGrimboltAlt: sound = 0x201C, positional = 0x3018; break;
        case kWalkerIdFerrin: sound = 0x2000, positional = 0x3000; break;
        default: break;
    }
    PlaySoundEffect(sound, 0, 0, 0);
    PlaySoundEffectAt(&object->pos, positional, 0, 0, 0);
}
}  // namespace

void WalkerStartJump(ObjectWork* object, WalkerWork* walker) { StartJumpCommon(object, walker, 65); }
void WalkerStartRunningJump(ObjectWork* object, WalkerWork* walker) {
    StartJumpCommon(object, walker, walker->player.characterId == kWalkerIdFerrin ? 173 : 121);
}

int32_t CanWalkerCloseAttack(ObjectWork* object, WalkerWork* walker) {
    if (object->action != 0 && object->action != 1 && object->action != 17) return 0;
    const PlayerWork* work = &walker->player;
    VxVector ahead{1.0f, 0.0f, 0.0f};
    VectorToObjectWorld(&ahead, object);
    const VxVector& centre = WalkerPoint(walker, kWalkerBodyCentre);
    auto within = [](const VxVector& a, const VxVector& b, float r) {
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return dx * dx + dy * dy + dz * dz <= r * r;
    };
    const int32_t other = FindOtherPlayerOfKind(work->playerNumber);
    if (other >= 0 && PlayerWorks[other] != nullptr) {
        const VxVector point{centre.x + ahead.x * 20.0f, centre.y + ahead.y * 20.0f, centre.z + ahead.z * 20.0f};
        if (within(PlayerWorks[other]->draw.nodes[kWalkerBodyCentre], point, 15.0f)) return 1;
    }
    const VxVector point{centre.x + ahead.x * 30.0f, centre.y + ahead.y * 30.0f, centre.z + ahead.z * 30.0f};
    for (int which = 0; which < 2; ++which) {
        Task* const* list = CollisionGetPrevClassList(which);
        const int32_t count = CollisionGetPrevClassCount(which);
        if (list == nullptr || count <= 0) continue;
        for (int32_t i = 0; i < count && i < 128; ++i) {
            const Task* t = list[i];
            if (t == nullptr || t->objectWork == nullptr) continue;
            const CollisionRecord* record = t->objectWork->collision;
            if (record == nullptr || record->shapes == nullptr || record->shapeCount == 0) continue;
            const Task* owner = record->owner != nullptr ? record->owner : t;
            if (owner->objectWork == nullptr || record->shapes[0].kind == 12) continue;
            VxVector c;
            CollisionShapeCenter(t->objectWork, &record->shapes[0], &c);
            if (within(c, point, 15.0f)) return 1;
        }
    }
    return 0;
}

namespace {
void StartCloseAttack(ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker, uint8_t action,
                      int16_t motion) {
    PlayerWork* work = &walker->player;
    kit::Go(object, work, action, motion);
    work->motion.next = 0;
    kit::Set(object, kPlayerFlagAttacking);
    work->localSpeed = {0.0f, 0.0f, 0.0f};
    if (velocity != nullptr) PlayerVelocityOf(velocity)->velocity = {0.0f, 0.0f, 0.0f};
    VibrateDecay(work->playerNumber, 5, 0, 30);
}
}  // namespace

void WalkerStartCloseAttack(ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker) {
    StartCloseAttack(object, velocity, walker, 61, 128);
    PlaySoundEffect(0x200A, 0, 0, 0);
    if (walker->player.characterId == kWalkerIdGrimbolt) PlaySoundEffectAt(&object->pos, 0x300E, 0, 0, 0);
}

void WalkerStartCloseAttackAlt(ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker) {
    StartCloseAttack(object, velocity, walker, 62, 180);
    PlaySoundEffect(0x2016, 0, 0, 0);
    const int8_t kind = walker->player.kind;
    if (kind == kWalkerKindFerrinAlt || kind == kWalkerKindGrimboltAlt || kind == kWalkerIdFerrin)
        PlaySoundEffectAt(&object->pos, 0x3004, 0, 0, 0);
}

void WalkerSetRunMotion(WalkerWork* walker) {
    PlayerWork* work = &walker->player;
    const float forward = work->localSpeed.x;
    if (forward > work->physics.topSpeedBand) work->motion.requested = 10;
    else if (forward > work->physics.jogSpeed) work->motion.requested = 8;
    else work->motion.requested = 6;
    work->motionSpeed = forward;
}

void WalkerMoveFreely(WalkerWork* walker) {
    ObjectWork* object = PlayerObjectWorks[walker->player.playerNumber & 7];
    if (object != nullptr) MovePlayerFreely(object, &walker->player);
}

void WalkerPlaceBodyShapes(ObjectWork* object, WalkerWork* walker) {
    CollisionRecord* record = object->collision;
    if (record == nullptr || record->shapes == nullptr || record->shapeCount < 3) return;
    VxVector v{0.0f, walker->player.physics.centreHeight, 0.0f};
    VectorToObjectWorld(&v, object);
    const VxVector centre{object->pos.x + v.x, object->pos.y + v.y, object->pos.z + v.z};
    record->shapes[0].centre = centre;
    record->shapes[2].centre = centre;
}

void WalkerUpdateCollision(Task* task, ObjectWork* object, WalkerWork* walker) {
    CollisionRecord* record = object->collision;
    if (record == nullptr || record->shapes == nullptr || record->shapeCount < kWalkerShapeCount) return;
    CollisionShape* shapes = record->shapes;
    const PlayerWork* work = &walker->player;
    for (int i = 2; i <= 4; ++i) shapes[i].flags |= kShapeDisabled;
    const uint8_t low = (work->status & kPlayerStatusInvincible) != 0 ? 0xF : 0x0;
    for (int i = 0; i <= 1; ++i) shapes[i].strength = uint8_t((shapes[i].strength & 0xF0) | low);
    shapes[1].centre = {object->pos.x, (object->pos.y + shapes[0].centre.y) * 0.5f, object->pos.z};
    shapes[2].flags &= ~kShapeDisabled;
    shapes[0].kind = object->action == 65 && object->kind == 3 ? 13 : 0;
    if (object->action == 61 || object->action == 62) {
        shapes[3].flags &= ~kShapeDisabled;
        shapes[3].centre = WalkerPoint(walker, kWalkerCloseAttackPoint);
    }
    record->radius = 50.0f;
    (void)task;
}
