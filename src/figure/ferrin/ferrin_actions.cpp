// The fox's action state machine: the damage check and the contextual actions
// offered this frame, then the checks of the current action in order; the
// first check that changes the action ends the frame's decision.
#include <cmath>
#include <cstdlib>

#include "platform/crt.h"
#include "src/land/c_colli.h"
#include "src/figure/commoneffect/crash_star.h"
#include "src/figure/ferrin/ferrin.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/player/player_action_kit.h"
#include "src/player/player_actions.h"
#include "src/player/player_carry.h"
#include "src/player/player_effects.h"
#include "src/player/player_input.h"
#include "src/player/player_move.h"
#include "src/player/player_path.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"

namespace {

namespace kit = player_kit;

constexpr uint32_t kEscapeBits = 0x306FE;
constexpr uint32_t kFerrinSoundPush = 0xFFFF000F;

bool FerrinJumpPressed(const PlayerWork* work) {
    const int p = work->playerNumber & 7;
    if (p < 2) return ActionButtons[p].aPressed != 0;
    return (kit::Control(work).pressed & input_bits::kA) != 0;
}
bool FerrinActionPressed(const PlayerWork* work) {
    const int p = work->playerNumber & 7;
    if (p < 2) return ActionButtons[p].actionPressed != 0;
    return (kit::Control(work).pressed & input_bits::kAction) != 0;
}
bool CanMove(const ObjectWork* object, const PlayerWork* work) { return HasUsableStick(object, work); }
bool FerrinFallingDown(PlayerVelocityWork* velocity) {
    const VxVector& v = PlayerVelocityOf(velocity)->velocity;
    const VxVector& g = Gravity.direction;
    return v.x * g.x + v.y * g.y + v.z * g.z >= 0.0f;
}
void StopFerrinPushSound(const ObjectWork* object) {
    StopSoundEffect(SoundOwnerKey(object), int32_t(kFerrinSoundPush));
}

int32_t FerrinRequest(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, FerrinWork* f) {
    return FerrinRequestedAction(o, v, w, f);
}
int32_t FerrinRequestOrCarried(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, FerrinWork* f) {
    return kit::Carrying(o) ? FerrinCarryRequestedAction(o, v, w, f) : FerrinRequestedAction(o, v, w, f);
}
int32_t FerrinContext(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) { return FerrinContextAction(o, v, w); }
int32_t FerrinJump(ObjectWork* o, PlayerWork* w) { return FerrinCheckJump(o, w); }
int32_t FerrinFall(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) { return CheckPlayerFall(o, v, w); }
int32_t FerrinStop(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) { return CheckPlayerStop(o, w, v); }

// The landing of the airborne actions. `turn` and `run` are the actions the
// variant lands in; the standing motion is 16 or `still` by the speed (for
// the carrying variants 48 or 35).
struct FerrinLanding {
    uint8_t turnAction;
    int16_t turnMotion;
    uint8_t runAction;
    int16_t fastMotion, stillMotion;
    bool snap;
    bool standMotionCall;  // the still motion comes from SetPlayerStandMotion
};
constexpr FerrinLanding kLandOnFoot{12, 18, 1, 16, 1, true, false};
constexpr FerrinLanding kLandCarrying{27, 33, 25, 48, 35, true, false};

void FerrinLand(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, const FerrinLanding& l) {
    PlaySoundEffect(0x2003, 0, 0, 0);
    if (kit::StickAway(object, work) && work->localSpeed.x > 0.0f) {
        kit::Go(object, work, l.turnAction, l.turnMotion);
        work->motion.next = 0;
    } else if (FerrinStop(object, velocity, work) == 0) {
        kit::TakeTargetTilt(object, velocity);
        object->action = l.runAction;
        SetPlayerRunMotion(work, object);
    } else {
        kit::TakeTargetTilt(object, velocity);
        if (vxVectorLength(&PlayerVelocityOf(velocity)->velocity) >= 2.5f) work->motion.requested = l.fastMotion;
        else if (l.standMotionCall) SetPlayerStandMotion(object, velocity, work);
        else work->motion.requested = l.stillMotion;
    }
    if (l.snap && (work->probes[0].floorAttributes & 0x2002) == 0) {
        const float above = object->pos.y - work->probes[0].floorHeight;
        if (above >= 0.0f && above <= 1.0f) object->pos.y = work->probes[0].floorHeight;
    }
}

void Offer(PlayerWork* work, int8_t entry) { PushActionRequest(work, entry); }

// Damage, then the contextual actions offered this frame.
void FerrinPreamble(ObjectWork* object, PlayerWork* work) {
    int16_t& timer = PlayerImmunityTimer(object);
    if ((work->status & kPlayerStatusInvincible) != 0) {
        kit::Set(object, kPlayerFlagHurt);
        timer = 0;
    } else if (timer > 0) {
        --timer;
        kit::Clear(object, kPlayerFlagDamaged);
    } else if (CheckPlayerDamage(object, work) != 0) {
        kit::Set(object, kPlayerFlagHurt);
        DropPlayerCarriedObject(object, work);
        kit::Clear(object, 0x3900);
        work->status = uint16_t(work->status & ~kPlayerStatusBarriers);
    } else {
        kit::Clear(object, kPlayerFlagHurt);
    }
    const uint8_t action = object->action;
    if (kit::OnGround(object) && action <= 1 && work->offeredAction == 50) Offer(work, 50);
    QueuePlayerContactActions(work, object);
    QueuePlayerCarryReleaseAction(object, work);
    if ((action == 22 || action == 23) && (GetPlayerContactObjectFlags(work, object) & 0xC00) != 0) Offer(work, 24);
    if (action == 0) {
        if (work->requestCount == 0) Offer(work, 3);
        Offer(work, 42);
    }
    if (kit::OnGround(object) && !kit::Carrying(object) && (object->flags & kPlayerFlagAutoRun) == 0 &&
        (action == 0 || action == 1 || action == 17))
        Offer(work, 60);
}

// The push actions' wall touch (14, and 32 for the classes it does not keep).
bool TouchingWall(const ObjectWork* object) {
    const CollisionRecord* record = object->collision;
    bool contact = record != nullptr && (record->flags & kCollisionPushed) != 0 &&
                   (object->flags & kPlayerFlagDamaged) == 0 && (record->flags & kCollisionSide) != 0;
    if (contact && record->lastPartner != nullptr && record->lastPartner->shapes != nullptr &&
        record->lastPartnerShape >= 0 && record->lastPartnerShape < record->lastPartner->shapeCount &&
        (record->lastPartner->shapes[record->lastPartnerShape].flags & 0x2000) != 0 && !kit::Carrying(object))
        contact = false;
    return contact;
}

void FerrinPushContact(ObjectWork* object, PlayerWork* work) {
    if (!TouchingWall(object)) {
        DropPlayerCarriedObject(object, work);
        kit::Go(object, work, 1, 6);
        StopFerrinPushSound(object);
        return;
    }
    switch (GetStickVsNormalClass(object, work)) {
        case 3:
            if (!kit::Carrying(object)) {
                kit::Go(object, work, 1, 6);
                StopFerrinPushSound(object);
            }
            return;
        case 4: return;
        default:
            if (kit::Carrying(object)) kit::Go(object, work, 32, 40);
            else kit::Go(object, work, 1, 6);
            StopFerrinPushSound(object);
            return;
    }
}

void FerrinTakeVoice(const ObjectWork*, const PlayerWork*) { PlayVoice(2, 1721); }
void FerrinThrowVoice(const ObjectWork*, const PlayerWork*) { PlayVoice(2, 1725); }
void FerrinSetDownVoice(const ObjectWork*, const PlayerWork*) { PlayVoice(2, 1723); }

// Takes hold past frame 3; the put-down acts up to frame 3 and frees the
// object's held flag.
constexpr CarryActionStyle kFerrinCarry = {3.0f, 3.0f, true, FerrinTakeVoice, FerrinThrowVoice, FerrinSetDownVoice};

void Hold(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity, FerrinWork* ferrin) {
    kit::Go(object, work, 38, 55);
    if (ferrin != nullptr) ferrin->escapeTimer = 180;
    ClearPlayerSpeed(work, velocity);
}

}  // namespace

int32_t FerrinRequestedAction(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, FerrinWork* ferrin) {
    if ((object->flags & kPlayerFlagActionRequest) == 0) return 0;
    uint16_t clear = 0x2500;
    switch (object->nextAction) {
        case 1:
            kit::Go(object, work, 2, 8);
            work->pathDistance = 0.0f;
            kit::Set(object, 0x2000);
            clear = 0x0500;
            break;
        case 4: kit::Go(object, work, 7, 13); break;
        case 5: kit::Go(object, work, 10, 74); break;
        case 6: kit::Go(object, work, 8, 13); break;
        case 7: kit::Go(object, work, 9, 13); break;
        case 8:
            kit::Go(object, work, 10, 23);
            clear = 0x2100;
            break;
        case 9:
            kit::Go(object, work, kActionPlayMotion, int16_t(work->actionArgument));
            ClearPlayerSpeed(work, velocity);
            break;
        case 15:
            SetPlayerStandAction(object, work, velocity);
            clear = 0x2100;
            break;
        case 17:
            if (object->action == 1 || work->localSpeed.x > work->physics.jogSpeed) kit::Set(object, 0x2000);
            if (object->action == 60 && work->localSpeed.x > work->physics.jogSpeed) {
                kit::Go(object, work, 1, 8);
                clear = 0x0500;  // the run keeps 0x2000
                break;
            }
            return 0;
        case 22: Hold(object, work, velocity, ferrin); break;
        case 24:
            kit::Go(object, work, 16, 24);
            PlayVoice(2, 1675);
            CreateCrashStars(work->playerNumber);
            break;
        case 25:
            kit::Go(object, work, 53, 56);
            work->underwaterCounter = 0;
            break;
        case 26:
            kit::Go(object, work, 21, 35);
            work->carriedObject = static_cast<Task*>(work->eventObject);
            work->eventObject = nullptr;
            if (work->carriedObject != nullptr && work->carriedObject->objectWork != nullptr)
                kit::Set(work->carriedObject->objectWork, 0x8000);
            kit::Set(object, kPlayerFlagCarrying);
            clear = 0x2508;
            break;
        case 27: kit::Go(object, work, 55, 57); break;
        case 29: FerrinStartFlight(object, work); break;
        case 30:
            kit::Go(object, work, 61, 93);
            kit::Set(object, 0x400);
            clear = 0x100;
            break;
        case 33: kit::Go(object, work, 53, int16_t(work->actionArgument)); break;
        case 36:
            kit::Clear(object, 0x3C);
            work->status = uint16_t(work->status & ~kPlayerStatusRestartClear);
            SetPlayerStandAction(object, work, velocity);
            break;
        case 37:
            kit::Go(object, work, 57, 59);
            PlayVoice(2, 1677);
            break;
        default: return 0;
    }
    kit::Clear(object, clear);
    return 1;
}

int32_t FerrinCarryRequestedAction(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work,
                                   FerrinWork* ferrin) {
    if ((object->flags & kPlayerFlagActionRequest) == 0) return 0;
    switch (object->nextAction) {
        case 1:
            DropPlayerCarriedObject(object, work);
            kit::Go(object, work, 2, 8);
            work->pathDistance = 0.0f;
            kit::Set(object, 0x2000);
            kit::Clear(object, 0x0500);
            return 1;
        case 4:
        case 6:
            kit::Go(object, work, object->nextAction == 4 ? 30 : 31, 45);
            kit::Clear(object, 0x2000);
            return 1;
        case 8:
            kit::Go(object, work, 28, 47);
            kit::Clear(object, 0x2000);
            return 1;
        case 15:
            kit::Go(object, work, 21, 35);
            kit::Clear(object, 0x2000);
            return 1;
        case 17:
            if (object->action == 25 || work->localSpeed.x > work->physics.jogSpeed) kit::Set(object, 0x2000);
            return 0;
        case 22:
            DropPlayerCarriedObject(object, work);
            Hold(object, work, velocity, ferrin);
            kit::Clear(object, 0x2100);
            return 1;
        case 37:
            DropPlayerCarriedObject(object, work);
            kit::Go(object, work, 57, 59);
            kit::Clear(object, 0x2500);
            return 1;
        case 9:
        case 24:
        case 27:
        case 33:
        case 36: DropPlayerCarriedObject(object, work); return FerrinRequestedAction(object, velocity, work, ferrin);
        case 26:
        case 29:
        case 30: return FerrinRequestedAction(object, velocity, work, ferrin);
        default: return 0;
    }
}

int32_t FerrinContextAction(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    if (!FerrinActionPressed(work) || work->requestCount <= 0) return 0;
    const int count = work->requestCount < 8 ? work->requestCount : 8;
    int8_t chosen = work->requests[0];
    for (int i = 0; i < count; ++i)
        if (work->requests[i] == work->offeredAction) {
            chosen = work->offeredAction;
            break;
        }
    if (CurrentStage == 90 && chosen == work->requests[0] && chosen == 60) return 0;
    work->actionBytes[0] = chosen;
    switch (chosen) {
        case 19: SetPlayerAction19(work, object); return 1;
        case 20: SetPlayerAction20(work, nullptr, object); return 1;
        case 22: StartPlayerCarryAction22(work, object); return 1;
        case 23:
            kit::Go(object, work, 23, 43);
            kit::Clear(object, 0x2500);
            return 1;
        case 24: DropCarriedObjectAndStand(object, work, velocity); return 1;
        case 26: SetPlayerAction26(work, object); return 1;
        case 33: SetPlayerAction33(work, object); return 1;
        case 41: SetPlayerAction41(work, object); return 1;
        case 42: SetPlayerAction42(work, object); return 1;
        case 43: StartPlayerPomunadeAction(work, object); return 1;
        case 44:
            kit::Go(object, work, 44, 73);
            kit::Clear(object, 0x2500);
            return 1;
        case 49: SetPlayerAction49(work, object); return 1;
        case 50:
            kit::Go(object, work, 50, 0);
            kit::Clear(object, 0x2500);
            return 1;
        case 60: FerrinStartTailAttack(object, work); return 1;
        default: return 0;
    }
}

int32_t FerrinCheckJump(ObjectWork* object, PlayerWork* work) {
    if ((object->flags & kPlayerFlagNoControl) != 0 || !FerrinJumpPressed(work)) return 0;
    PlayerVelocityWork* velocity = PlayerVelocityWorks[work->playerNumber & 7];
    bool carryJump = false;
    if (kit::Carrying(object)) {
        if ((GetPlayerContactObjectFlags(work, object) & 0x200) != 0) carryJump = true;
        else DropPlayerCarriedObject(object, work);
    }
    if (carryJump) {
        kit::Go(object, work, 29, 35);
    } else {
        kit::Go(object, work, 6, 65);
        Task* under = work->objectUnder;
        if (under != nullptr && under->auxWork != nullptr && velocity != nullptr) {
            const auto* words = reinterpret_cast<const float*>(under->auxWork);
            PlayerVelocityOf(velocity)->push = {words[0], words[1], words[2]};
        }
    }
    work->localSpeed.y = work->physics.jumpSpeed;
    kit::Clear(object, kPlayerFlagHeld);
    work->jumpHold = 0;
    PlaySoundEffect(0x2000, 0, 0, 0);
    PlayVoice(2, 1627);
    return 1;
}

void FerrinStartFlight(ObjectWork* object, PlayerWork* work) {
    work->localSpeed.y = 0.0f;
    kit::Go(object, work, 59, 90);
    kit::Clear(object, 0x2500);
    PlayVoice(2, 1629);
}

void FerrinStartTailAttack(ObjectWork* object, PlayerWork* work) {
    kit::Go(object, work, 60, 94);
    work->motion.next = 0;
    PlaySoundEffect(0x200A, 0, 0, 0);
    PlayVoice(2, 1733);
}

int32_t FerrinPoleStep(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    return UpdateCarryLift(object, velocity, work, kFerrinCarry);
}

int32_t FerrinHangStep(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    return UpdateCarryPickUp(object, velocity, work, kFerrinCarry);
}

int32_t FerrinReleaseHeld(ObjectWork* object, PlayerWork* work) { return UpdateCarryThrow(object, work, kFerrinCarry); }

int32_t FerrinThrowHeld(Task* task, ObjectWork* object, PlayerWork* work) {
    return UpdateCarryRideThrow(task, object, work, kFerrinCarry);
}

void FerrinActionStep(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, FerrinWork* f) {
    FerrinPreamble(object, work);
    PlayerMotionControl& motion = work->motion;
    const PlayerPhysicsParams& P = work->physics;
    const bool control = (object->flags & kPlayerFlagNoControl) == 0;
    switch (object->action) {
        case 0:
            if (FerrinRequest(object, velocity, work, f) || FerrinContext(object, velocity, work) ||
                FerrinFall(object, velocity, work) || FerrinJump(object, work))
                return;
            if (CanMove(object, work)) {
                kit::Go(object, work, 1, 6);
            } else if (work->surfaceUp.y < 0.77f && vxVectorLength(&work->localSpeed) > P.actionSpeedThreshold) {
                kit::Go(object, work, 17, TurnPlayerDownSlope(work, object, velocity) >= 0.0f ? 28 : 29);
            }
            return;
        case 1:
            if (FerrinRequest(object, velocity, work, f)) return;
            if (FerrinContext(object, velocity, work) || FerrinFall(object, velocity, work) ||
                FerrinJump(object, work) || FerrinStop(object, velocity, work)) {
                kit::Clear(object, 0x2000);
                return;
            }
            if (FindPlayerStandableHit(object) != nullptr && GetStickVsNormalClass(object, work) == 4)
                SetPlayerPushWallAction(work, object, velocity);
            if (kit::StickAway(object, work) && work->localSpeed.x >= P.walkSpeed) {
                kit::Go(object, work, 12, 18);
                motion.next = 0;
                PlaySoundEffect(0x2002, 0, 0, 0);
                kit::Clear(object, 0x2000);
            }
            return;
        case 2:
            kit::Clear(object, 0x500);
            if (FerrinRequest(object, velocity, work, f)) return;
            if (FerrinContext(object, velocity, work) || FerrinFall(object, velocity, work) ||
                FerrinJump(object, work)) {
                kit::Clear(object, 0x2000);
                return;
            }
            if (work->localSpeed.x < P.walkSpeed) {
                kit::Go(object, work, 1, 6);
                kit::Clear(object, 0x2000);
            } else if (FerrinStop(object, velocity, work)) {
                kit::Clear(object, 0x2000);
            }
            return;
        case 6:
            if (FerrinRequest(object, velocity, work, f) || FerrinContext(object, velocity, work)) return;
            if (kit::OnGround(object)) {
                FerrinLand(object, velocity, work, kLandOnFoot);
                kit::Clear(object, 0x500);
                return;
            }
            if (control && FerrinJumpPressed(work)) {
                FerrinStartFlight(object, work);
                return;
            }
            if (CountPlayerJumpHold(work) != 0) work->localSpeed.y += P.jumpLift * 0.8f;
            if ((motion.requested == 65 || motion.requested == 66) && work->localSpeed.y <= 0.0f) motion.requested = 67;
            if (CanPlayerGrabLedge(work, object, velocity) != 0) {
                StartPlayerLedgeHang(work, velocity, object);
                kit::Clear(object, 0x500);
            }
            return;
        case 7:
        case 8:
            if (FerrinRequest(object, velocity, work, f)) return;
            if (FerrinFallingDown(velocity)) kit::Go(object, work, 10, 14);
            return;
        case 9:
            if (FerrinRequest(object, velocity, work, f)) return;
            if (kit::OnGround(object)) {
                FerrinLanding l = kLandOnFoot;
                l.snap = false;
                FerrinLand(object, velocity, work, l);
            }
            return;
        case 10:
            if (FerrinRequest(object, velocity, work, f)) return;
            if (kit::OnGround(object)) {
                FerrinLand(object, velocity, work, kLandOnFoot);
                return;
            }
            if (control && FerrinJumpPressed(work)) {
                FerrinStartFlight(object, work);
                return;
            }
            if (CanPlayerGrabLedge(work, object, velocity) != 0) {
                StartPlayerLedgeHang(work, velocity, object);
                kit::Clear(object, 0x500);
            }
            return;
        case 11:
            if (FerrinRequest(object, velocity, work, f) || FerrinContext(object, velocity, work)) return;
            if (motion.requested == 61) return;
            if (kit::OnGround(object)) {
                kit::TakeTargetTilt(object, velocity);
                SetPlayerStandAction(object, work, velocity);
            } else {
                kit::Go(object, work, 10, 15);
            }
            return;
        case 12:
            if (FerrinRequest(object, velocity, work, f) || FerrinFall(object, velocity, work) ||
                FerrinJump(object, work))
                return;
            if (work->localSpeed.x <= 0.0f && kit::StickAway(object, work)) {
                kit::Go(object, work, 1, 27);
                TurnPlayerByStick(object, velocity, work);
                object->ang.y = PlayerVelocityOf(velocity)->target.y;
            } else if (motion.requested != 18) {
                SetPlayerStandAction(object, work, velocity);
            }
            return;
        case 14:
            if (FerrinRequest(object, velocity, work, f) || FerrinContext(object, velocity, work) ||
                FerrinJump(object, work) || FerrinFall(object, velocity, work) || FerrinStop(object, velocity, work)) {
                StopFerrinPushSound(object);
                return;
            }
            FerrinPushContact(object, work);
            return;
        case 15:
            if (FerrinRequest(object, velocity, work, f)) return;
            if (motion.requested == 21 || motion.requested == 22) {
                const int16_t timer = PlayerImmunityTimer(object);
                if (timer == 0) {
                    if (kit::OnGround(object)) {
                        kit::TakeTargetTilt(object, velocity);
                        object->action = 1;
                        SetPlayerRunMotion(work, object);
                    } else {
                        kit::Go(object, work, 10, 15);
                    }
                } else if (timer > 60 || !control || !CanMove(object, work)) {
                    if (timer == 120 || !kit::OnGround(object)) return;
                    kit::TakeTargetTilt(object, velocity);
                    motion.requested = 22;
                } else {
                    if (FerrinJump(object, work)) return;
                    if (kit::OnGround(object)) {
                        kit::TakeTargetTilt(object, velocity);
                        object->action = 1;
                        SetPlayerRunMotion(work, object);
                    }
                }
            } else if (FerrinStop(object, velocity, work)) {
                SetPlayerStandAction(object, work, velocity);
            } else {
                object->action = 1;
                SetPlayerRunMotion(work, object);
            }
            return;
        case 16:
            if (motion.requested == 24 || FerrinFall(object, velocity, work) || motion.requested == 25) return;
            SetPlayerStandAction(object, work, velocity);
            return;
        case 17:
            if (FerrinRequest(object, velocity, work, f) || FerrinFall(object, velocity, work) ||
                FerrinJump(object, work))
                return;
            if (CanMove(object, work)) {
                kit::Go(object, work, 1, 6);
            } else if (vxVectorLength(&work->localSpeed) < P.actionSpeedThreshold || work->surfaceUp.y > 0.98f) {
                object->action = 0;
                work->holdTimer = 0;
                motion.requested = 1;
            }
            return;
        case 18: FerrinRequestOrCarried(object, velocity, work, f); return;
        case 19:
            if (FerrinRequestOrCarried(object, velocity, work, f) || FerrinFall(object, velocity, work)) return;
            FerrinPoleStep(object, velocity, work);
            return;
        case 20:
        case 26:
            if (FerrinRequestOrCarried(object, velocity, work, f) || FerrinReleaseHeld(object, work)) return;
            if (motion.requested == 49 || motion.requested == 50 || motion.requested == 53) return;
            SetPlayerStandAction(object, work, velocity);
            return;
        case 21:
            if (FerrinCarryRequestedAction(object, velocity, work, f) || EndPlayerCarryState(object, work, velocity) ||
                FerrinFall(object, velocity, work))
                return;
            if (CountPlayerCarryCharge(work, object)) {
                kit::Go(object, work, 35, 42);
                PlayVoice(2, 1731);
                ClearPlayerSpeed(work, velocity);
                return;
            }
            if (FerrinContext(object, velocity, work) || FerrinJump(object, work)) return;
            if (CanMove(object, work)) kit::Go(object, work, 25, 38);
            return;
        case 22:
        case 23:
            if (FerrinContext(object, velocity, work)) return;
            if ((kit::Control(work).pressed & 0x602) != 0 || CheckPlayerPushWall(work, 0, object) == 0)
                FerrinJump(object, work);
            return;
        case 25:
            if (FerrinCarryRequestedAction(object, velocity, work, f)) return;
            if (FerrinFall(object, velocity, work) || FerrinContext(object, velocity, work) ||
                FerrinJump(object, work) || EndPlayerCarryState(object, work, velocity) ||
                FerrinStop(object, velocity, work)) {
                kit::Clear(object, 0x2000);
                return;
            }
            if (kit::StickAway(object, work) && work->localSpeed.x >= P.walkSpeed) {
                kit::Go(object, work, 27, 33);
                PlaySoundEffect(0x2002, 0, 0, 0);
                kit::Clear(object, 0x2000);
            }
            return;
        case 27:
            if (FerrinCarryRequestedAction(object, velocity, work, f) || FerrinFall(object, velocity, work) ||
                FerrinJump(object, work))
                return;
            if (work->localSpeed.x <= 0.0f && kit::StickAway(object, work)) {
                kit::Go(object, work, 25, 34);
                TurnPlayerByStick(object, velocity, work);
                object->ang.y = PlayerVelocityOf(velocity)->target.y;
            } else if (motion.requested != 33) {
                kit::Go(object, work, 21, 35);
            }
            return;
        case 28:
            if (FerrinCarryRequestedAction(object, velocity, work, f) || FerrinContext(object, velocity, work)) return;
            if (kit::OnGround(object)) FerrinLand(object, velocity, work, kLandCarrying);
            else if (EndPlayerCarryState(object, work, velocity)) kit::Clear(object, 0x2000);
            return;
        case 29:
            if (FerrinCarryRequestedAction(object, velocity, work, f)) return;
            if (kit::OnGround(object)) {
                FerrinLand(object, velocity, work, kLandCarrying);
                kit::Clear(object, 0x100);
                return;
            }
            if (control && CountPlayerJumpHold(work) != 0) work->localSpeed.y += P.jumpLift * 0.4f;
            if (EndPlayerCarryState(object, work, velocity) || FerrinContext(object, velocity, work)) return;
            if (FerrinFallingDown(velocity)) kit::Go(object, work, 28, 46);
            return;
        case 30:
        case 31:
            if (FerrinFallingDown(velocity)) kit::Go(object, work, 28, 46);
            return;
        case 32: {
            if (FerrinRequest(object, velocity, work, f) || FerrinContext(object, velocity, work) ||
                FerrinJump(object, work) || FerrinFall(object, velocity, work)) {
                StopFerrinPushSound(object);
                return;
            }
            if (!TouchingWall(object)) {
                FerrinPushContact(object, work);
                return;
            }
            switch (GetStickVsNormalClass(object, work)) {
                case 0:
                    if (kit::Carrying(object)) {
                        kit::Go(object, work, 23, 44);
                        StopFerrinPushSound(object);
                    }
                    return;
                case 4: SetPlayerPushWallAction(work, object, velocity); return;
                default:
                    if (kit::Carrying(object)) kit::Go(object, work, 32, 40);
                    else kit::Go(object, work, 1, 6);
                    StopFerrinPushSound(object);
                    return;
            }
        }
        case 33:
            if (FerrinRequestOrCarried(object, velocity, work, f)) return;
            if (kit::OnGround(object)) {
                FerrinLanding l = kit::Carrying(object) ? kLandCarrying : kLandOnFoot;
                l.turnAction = 27;
                l.turnMotion = 33;
                l.standMotionCall = !kit::Carrying(object);
                FerrinLand(object, velocity, work, l);
                return;
            }
            if (FerrinReleaseHeld(object, work)) return;
            if (motion.requested == 51 || motion.requested == 52) return;
            kit::Go(object, work, 10, 15);
            return;
        case 34:
            if (FerrinCarryRequestedAction(object, velocity, work, f) || FerrinFall(object, velocity, work) ||
                FerrinJump(object, work))
                return;
            if (!IsAttachedObjectKind13(object, work)) {
                SetPlayerStandAction(object, work, velocity);
                DropPlayerCarriedObject(object, work);
            } else if (CountPlayerButtonHold(work, object)) {
                kit::Go(object, work, 23, 44);
            }
            return;
        case 35:
            if (FerrinCarryRequestedAction(object, velocity, work, f) || FerrinFall(object, velocity, work) ||
                FerrinJump(object, work))
                return;
            if (kit::Carrying(object) && IsPlayerHoldingKind10Object(object, work) == 0) {
                SetPlayerStandAction(object, work, velocity);
                DropPlayerCarriedObject(object, work);
            } else if (CountPlayerButtonHold(work, object)) {
                kit::Go(object, work, 21, 35);
            }
            return;
        case 38: {
            if (FerrinRequest(object, velocity, work, f)) return;
            const int p = work->playerNumber & 7;
            if (StickPushed[p] != 0 || (kit::Control(work).pressed & kEscapeBits) != 0)
                f->escapeTimer = int16_t(f->escapeTimer - 20);
            if (f->escapeTimer < 1) SetPlayerStandAction(object, work, velocity);
            return;
        }
        case 39:
            if (FerrinRequest(object, velocity, work, f)) return;
            if (CheckPlayerLedge(work, object) == 0) kit::Go(object, work, 10, 15);
            else CheckPlayerLedgeHangInput(work, object);
            return;
        case 40:
            if (FerrinRequest(object, velocity, work, f)) return;
            if (CheckPlayerLedge(work, object) == 0) {
                kit::Go(object, work, 10, 15);
                return;
            }
            if (CheckPlayerLedgeHangInput(work, object)) return;
            if ((motion.flags & kMotionEndsNextStep) != 0) {
                MovePlayerOntoLedge(object, work);
                object->action = 0;
            }
            return;
        case 41:
            if (FerrinRequest(object, velocity, work, f) || FerrinFall(object, velocity, work)) return;
            UpdatePlayerHangIdle(velocity, work, object);
            return;
        case 42:
        case 53:
            if (FerrinRequest(object, velocity, work, f)) return;
            if ((motion.flags & kMotionEnded) != 0) SetPlayerStandAction(object, work, velocity);
            return;
        case 43:
            if (FerrinRequest(object, velocity, work, f) || FerrinFall(object, velocity, work) ||
                FerrinJump(object, work))
                return;
            if (ApproachObjectAhead(work, object, velocity) == 0) SetPlayerStandAction(object, work, velocity);
            return;
        case 44:
            if (FerrinRequestOrCarried(object, velocity, work, f)) return;
            if (FerrinThrowHeld(PlayerTasks[work->playerNumber & 7], object, work)) return;
            if (motion.requested != 73) SetPlayerStandAction(object, work, velocity);
            return;
        case 49:
            if (FerrinRequestOrCarried(object, velocity, work, f) || FerrinFall(object, velocity, work)) return;
            FerrinHangStep(object, velocity, work);
            return;
        case 50:
            if (FerrinRequest(object, velocity, work, f)) return;
            SetPlayerStandAction(object, work, velocity);
            return;
        case 54:
            if (object->nextAction == 15) {
                SetPlayerStandAction(object, work, velocity);
                kit::Clear(object, 0x2500);
            }
            return;
        case 58:
            if ((kit::Control(work).pressed & input_bits::kA) != 0) kit::Go(object, work, 1, 6);
            return;
        case 59:
            if (FerrinRequest(object, velocity, work, f) || FerrinContext(object, velocity, work)) return;
            if (kit::OnGround(object)) {
                FerrinLanding l = kLandOnFoot;
                l.fastMotion = 1;
                FerrinLand(object, velocity, work, l);
                return;
            }
            if (work->localSpeed.y < 0.0f && object->pos.y - work->probes[0].floorHeight < 15.0f) {
                motion.requested = 93;
            } else if (work->localSpeed.y >= 0.0f) {
                motion.requested = 90;
            } else if (motion.current == 90) {
                motion.requested = 91;
            }
            return;
        case 60:
            if (FerrinRequest(object, velocity, work, f)) return;
            if (motion.requested != 0) return;
            kit::Go(object, work, 0, 0);
            return;
        case 61: FerrinRequestOrCarried(object, velocity, work, f); return;
        default: return;
    }
}
