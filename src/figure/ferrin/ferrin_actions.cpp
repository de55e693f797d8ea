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

using namespace player_kit;

constexpr uint32_t kEscapeBits = 0x306FE;
constexpr uint32_t kSoundPush = 0xFFFF000F;

PlayerVelocity* Vel(PlayerVelocityWork* velocity) { return PlayerVelocityOf(velocity); }
uint32_t Owner(const ObjectWork* object) { return uint32_t(uintptr_t(object)); }
bool JumpPressed(const PlayerWork* work) {
    const int p = work->playerNumber & 7;
    if (p < 2) return ActionButtons[p].aPressed != 0;
    return (Control(work).pressed & input_bits::kA) != 0;
}
bool ActionPressed(const PlayerWork* work) {
    const int p = work->playerNumber & 7;
    if (p < 2) return ActionButtons[p].actionPressed != 0;
    return (Control(work).pressed & input_bits::kAction) != 0;
}
bool CanMove(const ObjectWork* object, const PlayerWork* work) { return HasUsableStick(object, work); }
bool Away(const ObjectWork* object, const PlayerWork* work) { return IsStickAwayFromFacing(object, work) != 0; }
bool FallingDown(PlayerVelocityWork* velocity) {
    const VxVector& v = Vel(velocity)->velocity;
    const VxVector& g = Gravity.direction;
    return v.x * g.x + v.y * g.y + v.z * g.z >= 0.0f;
}
void StopPushSound(const ObjectWork* object) { StopSoundEffect(Owner(object), int32_t(kSoundPush)); }
void CopyTargetAngles(ObjectWork* object, PlayerVelocityWork* velocity) {
    object->ang.x = Vel(velocity)->target.x;
    object->ang.z = Vel(velocity)->target.z;
}

int32_t R(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, FerrinWork* f) {
    return FerrinRequestedAction(o, v, w, f);
}
int32_t RStar(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, FerrinWork* f) {
    return Carrying(o) ? FerrinCarryRequestedAction(o, v, w, f) : FerrinRequestedAction(o, v, w, f);
}
int32_t C(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) { return FerrinContextAction(o, v, w); }
int32_t J(ObjectWork* o, PlayerWork* w) { return FerrinCheckJump(o, w); }
int32_t F(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) { return CheckPlayerFall(o, v, w); }
int32_t S(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) { return CheckPlayerStop(o, w, v); }

// The landing of the airborne actions. `turn` and `run` are the actions the
// variant lands in; the standing motion is 16 or `still` by the speed (for
// the carrying variants 48 or 35).
struct Landing {
    uint8_t turnAction;
    int16_t turnMotion;
    uint8_t runAction;
    int16_t fastMotion, stillMotion;
    bool snap;
    bool standMotionCall;  // the still motion comes from SetPlayerStandMotion
};
constexpr Landing kLandOnFoot{12, 18, 1, 16, 1, true, false};
constexpr Landing kLandCarrying{27, 33, 25, 48, 35, true, false};

void Land(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, const Landing& l) {
    PlaySoundEffect(0x2003, 0, 0, 0);
    if (Away(object, work) && work->localSpeed.x > 0.0f) {
        Go(object, work, l.turnAction, l.turnMotion);
        work->motion.next = 0;
    } else if (S(object, velocity, work) == 0) {
        CopyTargetAngles(object, velocity);
        object->action = l.runAction;
        SetPlayerRunMotion(work, object);
    } else {
        CopyTargetAngles(object, velocity);
        if (vxVectorLength(&Vel(velocity)->velocity) >= 2.5f) work->motion.requested = l.fastMotion;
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
void Preamble(ObjectWork* object, PlayerWork* work) {
    int16_t& timer = PlayerImmunityTimer(object);
    if ((work->status & kPlayerStatusInvincible) != 0) {
        Set(object, kPlayerFlagHurt);
        timer = 0;
    } else if (timer > 0) {
        --timer;
        Clear(object, kPlayerFlagDamaged);
    } else if (CheckPlayerDamage(object, work) != 0) {
        Set(object, kPlayerFlagHurt);
        DropPlayerCarriedObject(object, work);
        Clear(object, 0x3900);
        work->status = uint16_t(work->status & ~kPlayerStatusBarriers);
    } else {
        Clear(object, kPlayerFlagHurt);
    }
    const uint8_t action = object->action;
    if (OnGround(object) && action <= 1 && work->offeredAction == 50) Offer(work, 50);
    QueuePlayerContactActions(work, object);
    QueuePlayerCarryReleaseAction(object, work);
    if ((action == 22 || action == 23) && (GetPlayerContactObjectFlags(work, object) & 0xC00) != 0) Offer(work, 24);
    if (action == 0) {
        if (work->requestCount == 0) Offer(work, 3);
        Offer(work, 42);
    }
    if (OnGround(object) && !Carrying(object) && (object->flags & kPlayerFlagAutoRun) == 0 &&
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
        (record->lastPartner->shapes[record->lastPartnerShape].flags & 0x2000) != 0 && !Carrying(object))
        contact = false;
    return contact;
}

void PushContact(ObjectWork* object, PlayerWork* work) {
    if (!TouchingWall(object)) {
        DropPlayerCarriedObject(object, work);
        Go(object, work, 1, 6);
        StopPushSound(object);
        return;
    }
    switch (GetStickVsNormalClass(object, work)) {
        case 3:
            if (!Carrying(object)) {
                Go(object, work, 1, 6);
                StopPushSound(object);
            }
            return;
        case 4: return;
        default:
            if (Carrying(object)) Go(object, work, 32, 40);
            else Go(object, work, 1, 6);
            StopPushSound(object);
            return;
    }
}

void TakeVoice(const ObjectWork*, const PlayerWork*) { PlayVoice(2, 1721); }
void ThrowVoice(const ObjectWork*, const PlayerWork*) { PlayVoice(2, 1725); }
void SetDownVoice(const ObjectWork*, const PlayerWork*) { PlayVoice(2, 1723); }

// Takes hold past frame 3; the put-down acts up to frame 3 and frees the
// object's held flag.
constexpr CarryActionStyle kFerrinCarry = {3.0f, 3.0f, true, TakeVoice, ThrowVoice, SetDownVoice};

void Hold(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity, FerrinWork* ferrin) {
    Go(object, work, 38, 55);
    if (ferrin != nullptr) ferrin->escapeTimer = 180;
    ClearPlayerSpeed(work, velocity);
}

}  // namespace

int32_t FerrinRequestedAction(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, FerrinWork* ferrin) {
    if ((object->flags & kPlayerFlagActionRequest) == 0) return 0;
    uint16_t clear = 0x2500;
    switch (object->nextAction) {
        case 1:
            Go(object, work, 2, 8);
            work->pathDistance = 0.0f;
            Set(object, 0x2000);
            clear = 0x0500;
            break;
        case 4: Go(object, work, 7, 13); break;
        case 5: Go(object, work, 10, 74); break;
        case 6: Go(object, work, 8, 13); break;
        case 7: Go(object, work, 9, 13); break;
        case 8:
            Go(object, work, 10, 23);
            clear = 0x2100;
            break;
        case 9:
            Go(object, work, kActionPlayMotion, int16_t(work->actionArgument));
            ClearPlayerSpeed(work, velocity);
            break;
        case 15:
            SetPlayerStandAction(object, work, velocity);
            clear = 0x2100;
            break;
        case 17:
            if (object->action == 1 || work->localSpeed.x > work->physics.jogSpeed) Set(object, 0x2000);
            if (object->action == 60 && work->localSpeed.x > work->physics.jogSpeed) {
                Go(object, work, 1, 8);
                clear = 0x0500;  // the run keeps 0x2000
                break;
            }
            return 0;
        case 22: Hold(object, work, velocity, ferrin); break;
        case 24:
            Go(object, work, 16, 24);
            PlayVoice(2, 1675);
            CreateCrashStars(work->playerNumber);
            break;
        case 25:
            Go(object, work, 53, 56);
            work->underwaterCounter = 0;
            break;
        case 26:
            Go(object, work, 21, 35);
            work->carriedObject = static_cast<Task*>(work->eventObject);
            work->eventObject = nullptr;
            if (work->carriedObject != nullptr && work->carriedObject->objectWork != nullptr)
                Set(work->carriedObject->objectWork, 0x8000);
            Set(object, kPlayerFlagCarrying);
            clear = 0x2508;
            break;
        case 27: Go(object, work, 55, 57); break;
        case 29: FerrinStartFlight(object, work); break;
        case 30:
            Go(object, work, 61, 93);
            Set(object, 0x400);
            clear = 0x100;
            break;
        case 33: Go(object, work, 53, int16_t(work->actionArgument)); break;
        case 36:
            Clear(object, 0x3C);
            work->status = uint16_t(work->status & ~kPlayerStatusRestartClear);
            SetPlayerStandAction(object, work, velocity);
            break;
        case 37:
            Go(object, work, 57, 59);
            PlayVoice(2, 1677);
            break;
        default: return 0;
    }
    Clear(object, clear);
    return 1;
}

int32_t FerrinCarryRequestedAction(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work,
                                   FerrinWork* ferrin) {
    if ((object->flags & kPlayerFlagActionRequest) == 0) return 0;
    switch (object->nextAction) {
        case 1:
            DropPlayerCarriedObject(object, work);
            Go(object, work, 2, 8);
            work->pathDistance = 0.0f;
            Set(object, 0x2000);
            Clear(object, 0x0500);
            return 1;
        case 4:
        case 6:
            Go(object, work, object->nextAction == 4 ? 30 : 31, 45);
            Clear(object, 0x2000);
            return 1;
        case 8:
            Go(object, work, 28, 47);
            Clear(object, 0x2000);
            return 1;
        case 15:
            Go(object, work, 21, 35);
            Clear(object, 0x2000);
            return 1;
        case 17:
            if (object->action == 25 || work->localSpeed.x > work->physics.jogSpeed) Set(object, 0x2000);
            return 0;
        case 22:
            DropPlayerCarriedObject(object, work);
            Hold(object, work, velocity, ferrin);
            Clear(object, 0x2100);
            return 1;
        case 37:
            DropPlayerCarriedObject(object, work);
            Go(object, work, 57, 59);
            Clear(object, 0x2500);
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
    if (!ActionPressed(work) || work->requestCount <= 0) return 0;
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
            Go(object, work, 23, 43);
            Clear(object, 0x2500);
            return 1;
        case 24: DropCarriedObjectAndStand(object, work, velocity); return 1;
        case 26: SetPlayerAction26(work, object); return 1;
        case 33: SetPlayerAction33(work, object); return 1;
        case 41: SetPlayerAction41(work, object); return 1;
        case 42: SetPlayerAction42(work, object); return 1;
        case 43: StartPlayerPomunadeAction(work, object); return 1;
        case 44:
            Go(object, work, 44, 73);
            Clear(object, 0x2500);
            return 1;
        case 49: SetPlayerAction49(work, object); return 1;
        case 50:
            Go(object, work, 50, 0);
            Clear(object, 0x2500);
            return 1;
        case 60: FerrinStartTailAttack(object, work); return 1;
        default: return 0;
    }
}

int32_t FerrinCheckJump(ObjectWork* object, PlayerWork* work) {
    if ((object->flags & kPlayerFlagNoControl) != 0 || !JumpPressed(work)) return 0;
    PlayerVelocityWork* velocity = PlayerVelocityWorks[work->playerNumber & 7];
    bool carryJump = false;
    if (Carrying(object)) {
        if ((GetPlayerContactObjectFlags(work, object) & 0x200) != 0) carryJump = true;
        else DropPlayerCarriedObject(object, work);
    }
    if (carryJump) {
        Go(object, work, 29, 35);
    } else {
        Go(object, work, 6, 65);
        Task* under = work->objectUnder;
        if (under != nullptr && under->auxWork != nullptr && velocity != nullptr) {
            const auto* words = reinterpret_cast<const float*>(under->auxWork);
            Vel(velocity)->push = {words[0], words[1], words[2]};
        }
    }
    work->localSpeed.y = work->physics.jumpSpeed;
    Clear(object, kPlayerFlagHeld);
    work->jumpHold = 0;
    PlaySoundEffect(0x2000, 0, 0, 0);
    PlayVoice(2, 1627);
    return 1;
}

void FerrinStartFlight(ObjectWork* object, PlayerWork* work) {
    work->localSpeed.y = 0.0f;
    Go(object, work, 59, 90);
    Clear(object, 0x2500);
    PlayVoice(2, 1629);
}

void FerrinStartTailAttack(ObjectWork* object, PlayerWork* work) {
    Go(object, work, 60, 94);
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
    Preamble(object, work);
    PlayerMotionControl& motion = work->motion;
    const PlayerPhysicsParams& P = work->physics;
    const bool control = (object->flags & kPlayerFlagNoControl) == 0;
    switch (object->action) {
        case 0:
            if (R(object, velocity, work, f) || C(object, velocity, work) || F(object, velocity, work) ||
                J(object, work))
                return;
            if (CanMove(object, work)) {
                Go(object, work, 1, 6);
            } else if (work->surfaceUp.y < 0.77f && vxVectorLength(&work->localSpeed) > P.actionSpeedThreshold) {
                Go(object, work, 17, TurnPlayerDownSlope(work, object, velocity) >= 0.0f ? 28 : 29);
            }
            return;
        case 1:
            if (R(object, velocity, work, f)) return;
            if (C(object, velocity, work) || F(object, velocity, work) || J(object, work) ||
                S(object, velocity, work)) {
                Clear(object, 0x2000);
                return;
            }
            if (FindPlayerStandableHit(object) != nullptr && GetStickVsNormalClass(object, work) == 4)
                SetPlayerPushWallAction(work, object, velocity);
            if (Away(object, work) && work->localSpeed.x >= P.walkSpeed) {
                Go(object, work, 12, 18);
                motion.next = 0;
                PlaySoundEffect(0x2002, 0, 0, 0);
                Clear(object, 0x2000);
            }
            return;
        case 2:
            Clear(object, 0x500);
            if (R(object, velocity, work, f)) return;
            if (C(object, velocity, work) || F(object, velocity, work) || J(object, work)) {
                Clear(object, 0x2000);
                return;
            }
            if (work->localSpeed.x < P.walkSpeed) {
                Go(object, work, 1, 6);
                Clear(object, 0x2000);
            } else if (S(object, velocity, work)) {
                Clear(object, 0x2000);
            }
            return;
        case 6:
            if (R(object, velocity, work, f) || C(object, velocity, work)) return;
            if (OnGround(object)) {
                Land(object, velocity, work, kLandOnFoot);
                Clear(object, 0x500);
                return;
            }
            if (control && JumpPressed(work)) {
                FerrinStartFlight(object, work);
                return;
            }
            if (CountPlayerJumpHold(work) != 0) work->localSpeed.y += P.jumpLift * 0.8f;
            if ((motion.requested == 65 || motion.requested == 66) && work->localSpeed.y <= 0.0f) motion.requested = 67;
            if (CanPlayerGrabLedge(work, object, velocity) != 0) {
                StartPlayerLedgeHang(work, velocity, object);
                Clear(object, 0x500);
            }
            return;
        case 7:
        case 8:
            if (R(object, velocity, work, f)) return;
            if (FallingDown(velocity)) Go(object, work, 10, 14);
            return;
        case 9:
            if (R(object, velocity, work, f)) return;
            if (OnGround(object)) {
                Landing l = kLandOnFoot;
                l.snap = false;
                Land(object, velocity, work, l);
            }
            return;
        case 10:
            if (R(object, velocity, work, f)) return;
            if (OnGround(object)) {
                Land(object, velocity, work, kLandOnFoot);
                return;
            }
            if (control && JumpPressed(work)) {
                FerrinStartFlight(object, work);
                return;
            }
            if (CanPlayerGrabLedge(work, object, velocity) != 0) {
                StartPlayerLedgeHang(work, velocity, object);
                Clear(object, 0x500);
            }
            return;
        case 11:
            if (R(object, velocity, work, f) || C(object, velocity, work)) return;
            if (motion.requested == 61) return;
            if (OnGround(object)) {
                CopyTargetAngles(object, velocity);
                SetPlayerStandAction(object, work, velocity);
            } else {
                Go(object, work, 10, 15);
            }
            return;
        case 12:
            if (R(object, velocity, work, f) || F(object, velocity, work) || J(object, work)) return;
            if (work->localSpeed.x <= 0.0f && Away(object, work)) {
                Go(object, work, 1, 27);
                TurnPlayerByStick(object, velocity, work);
                object->ang.y = Vel(velocity)->target.y;
            } else if (motion.requested != 18) {
                SetPlayerStandAction(object, work, velocity);
            }
            return;
        case 14:
            if (R(object, velocity, work, f) || C(object, velocity, work) || J(object, work) ||
                F(object, velocity, work) || S(object, velocity, work)) {
                StopPushSound(object);
                return;
            }
            PushContact(object, work);
            return;
        case 15:
            if (R(object, velocity, work, f)) return;
            if (motion.requested == 21 || motion.requested == 22) {
                const int16_t timer = PlayerImmunityTimer(object);
                if (timer == 0) {
                    if (OnGround(object)) {
                        CopyTargetAngles(object, velocity);
                        object->action = 1;
                        SetPlayerRunMotion(work, object);
                    } else {
                        Go(object, work, 10, 15);
                    }
                } else if (timer > 60 || !control || !CanMove(object, work)) {
                    if (timer == 120 || !OnGround(object)) return;
                    CopyTargetAngles(object, velocity);
                    motion.requested = 22;
                } else {
                    if (J(object, work)) return;
                    if (OnGround(object)) {
                        CopyTargetAngles(object, velocity);
                        object->action = 1;
                        SetPlayerRunMotion(work, object);
                    }
                }
            } else if (S(object, velocity, work)) {
                SetPlayerStandAction(object, work, velocity);
            } else {
                object->action = 1;
                SetPlayerRunMotion(work, object);
            }
            return;
        case 16:
            if (motion.requested == 24 || F(object, velocity, work) || motion.requested == 25) return;
            SetPlayerStandAction(object, work, velocity);
            return;
        case 17:
            if (R(object, velocity, work, f) || F(object, velocity, work) || J(object, work)) return;
            if (CanMove(object, work)) {
                Go(object, work, 1, 6);
            } else if (vxVectorLength(&work->localSpeed) < P.actionSpeedThreshold || work->surfaceUp.y > 0.98f) {
                object->action = 0;
                work->holdTimer = 0;
                motion.requested = 1;
            }
            return;
        case 18: RStar(object, velocity, work, f); return;
        case 19:
            if (RStar(object, velocity, work, f) || F(object, velocity, work)) return;
            FerrinPoleStep(object, velocity, work);
            return;
        case 20:
        case 26:
            if (RStar(object, velocity, work, f) || FerrinReleaseHeld(object, work)) return;
            if (motion.requested == 49 || motion.requested == 50 || motion.requested == 53) return;
            SetPlayerStandAction(object, work, velocity);
            return;
        case 21:
            if (FerrinCarryRequestedAction(object, velocity, work, f) || EndPlayerCarryState(object, work, velocity) ||
                F(object, velocity, work))
                return;
            if (CountPlayerCarryCharge(work, object)) {
                Go(object, work, 35, 42);
                PlayVoice(2, 1731);
                ClearPlayerSpeed(work, velocity);
                return;
            }
            if (C(object, velocity, work) || J(object, work)) return;
            if (CanMove(object, work)) Go(object, work, 25, 38);
            return;
        case 22:
        case 23:
            if (C(object, velocity, work)) return;
            if ((Control(work).pressed & 0x602) != 0 || CheckPlayerPushWall(work, 0, object) == 0) J(object, work);
            return;
        case 25:
            if (FerrinCarryRequestedAction(object, velocity, work, f)) return;
            if (F(object, velocity, work) || C(object, velocity, work) || J(object, work) ||
                EndPlayerCarryState(object, work, velocity) || S(object, velocity, work)) {
                Clear(object, 0x2000);
                return;
            }
            if (Away(object, work) && work->localSpeed.x >= P.walkSpeed) {
                Go(object, work, 27, 33);
                PlaySoundEffect(0x2002, 0, 0, 0);
                Clear(object, 0x2000);
            }
            return;
        case 27:
            if (FerrinCarryRequestedAction(object, velocity, work, f) || F(object, velocity, work) || J(object, work))
                return;
            if (work->localSpeed.x <= 0.0f && Away(object, work)) {
                Go(object, work, 25, 34);
                TurnPlayerByStick(object, velocity, work);
                object->ang.y = Vel(velocity)->target.y;
            } else if (motion.requested != 33) {
                Go(object, work, 21, 35);
            }
            return;
        case 28:
            if (FerrinCarryRequestedAction(object, velocity, work, f) || C(object, velocity, work)) return;
            if (OnGround(object)) Land(object, velocity, work, kLandCarrying);
            else if (EndPlayerCarryState(object, work, velocity)) Clear(object, 0x2000);
            return;
        case 29:
            if (FerrinCarryRequestedAction(object, velocity, work, f)) return;
            if (OnGround(object)) {
                Land(object, velocity, work, kLandCarrying);
                Clear(object, 0x100);
                return;
            }
            if (control && CountPlayerJumpHold(work) != 0) work->localSpeed.y += P.jumpLift * 0.4f;
            if (EndPlayerCarryState(object, work, velocity) || C(object, velocity, work)) return;
            if (FallingDown(velocity)) Go(object, work, 28, 46);
            return;
        case 30:
        case 31:
            if (FallingDown(velocity)) Go(object, work, 28, 46);
            return;
        case 32: {
            if (R(object, velocity, work, f) || C(object, velocity, work) || J(object, work) ||
                F(object, velocity, work)) {
                StopPushSound(object);
                return;
            }
            if (!TouchingWall(object)) {
                PushContact(object, work);
                return;
            }
            switch (GetStickVsNormalClass(object, work)) {
                case 0:
                    if (Carrying(object)) {
                        Go(object, work, 23, 44);
                        StopPushSound(object);
                    }
                    return;
                case 4: SetPlayerPushWallAction(work, object, velocity); return;
                default:
                    if (Carrying(object)) Go(object, work, 32, 40);
                    else Go(object, work, 1, 6);
                    StopPushSound(object);
                    return;
            }
        }
        case 33:
            if (RStar(object, velocity, work, f)) return;
            if (OnGround(object)) {
                Landing l = Carrying(object) ? kLandCarrying : kLandOnFoot;
                l.turnAction = 27;
                l.turnMotion = 33;
                l.standMotionCall = !Carrying(object);
                Land(object, velocity, work, l);
                return;
            }
            if (FerrinReleaseHeld(object, work)) return;
            if (motion.requested == 51 || motion.requested == 52) return;
            Go(object, work, 10, 15);
            return;
        case 34:
            if (FerrinCarryRequestedAction(object, velocity, work, f) || F(object, velocity, work) || J(object, work))
                return;
            if (!IsAttachedObjectKind13(object, work)) {
                SetPlayerStandAction(object, work, velocity);
                DropPlayerCarriedObject(object, work);
            } else if (CountPlayerButtonHold(work, object)) {
                Go(object, work, 23, 44);
            }
            return;
        case 35:
            if (FerrinCarryRequestedAction(object, velocity, work, f) || F(object, velocity, work) || J(object, work))
                return;
            if (Carrying(object) && IsPlayerHoldingKind10Object(object, work) == 0) {
                SetPlayerStandAction(object, work, velocity);
                DropPlayerCarriedObject(object, work);
            } else if (CountPlayerButtonHold(work, object)) {
                Go(object, work, 21, 35);
            }
            return;
        case 38: {
            if (R(object, velocity, work, f)) return;
            const int p = work->playerNumber & 7;
            if (StickPushed[p] != 0 || (Control(work).pressed & kEscapeBits) != 0)
                f->escapeTimer = int16_t(f->escapeTimer - 20);
            if (f->escapeTimer < 1) SetPlayerStandAction(object, work, velocity);
            return;
        }
        case 39:
            if (R(object, velocity, work, f)) return;
            if (CheckPlayerLedge(work, object) == 0) Go(object, work, 10, 15);
            else CheckPlayerLedgeHangInput(work, object);
            return;
        case 40:
            if (R(object, velocity, work, f)) return;
            if (CheckPlayerLedge(work, object) == 0) {
                Go(object, work, 10, 15);
                return;
            }
            if (CheckPlayerLedgeHangInput(work, object)) return;
            if ((motion.flags & kMotionEndsNextStep) != 0) {
                MovePlayerOntoLedge(object, work);
                object->action = 0;
            }
            return;
        case 41:
            if (R(object, velocity, work, f) || F(object, velocity, work)) return;
            UpdatePlayerHangIdle(velocity, work, object);
            return;
        case 42:
        case 53:
            if (R(object, velocity, work, f)) return;
            if ((motion.flags & kMotionEnded) != 0) SetPlayerStandAction(object, work, velocity);
            return;
        case 43:
            if (R(object, velocity, work, f) || F(object, velocity, work) || J(object, work)) return;
            if (ApproachObjectAhead(work, object, velocity) == 0) SetPlayerStandAction(object, work, velocity);
            return;
        case 44:
            if (RStar(object, velocity, work, f)) return;
            if (FerrinThrowHeld(PlayerTasks[work->playerNumber & 7], object, work)) return;
            if (motion.requested != 73) SetPlayerStandAction(object, work, velocity);
            return;
        case 49:
            if (RStar(object, velocity, work, f) || F(object, velocity, work)) return;
            FerrinHangStep(object, velocity, work);
            return;
        case 50:
            if (R(object, velocity, work, f)) return;
            SetPlayerStandAction(object, work, velocity);
            return;
        case 54:
            if (object->nextAction == 15) {
                SetPlayerStandAction(object, work, velocity);
                Clear(object, 0x2500);
            }
            return;
        case 58:
            if ((Control(work).pressed & input_bits::kA) != 0) Go(object, work, 1, 6);
            return;
        case 59:
            if (R(object, velocity, work, f) || C(object, velocity, work)) return;
            if (OnGround(object)) {
                Landing l = kLandOnFoot;
                l.fastMotion = 1;
                Land(object, velocity, work, l);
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
            if (R(object, velocity, work, f)) return;
            if (motion.requested != 0) return;
            Go(object, work, 0, 0);
            return;
        case 61: RStar(object, velocity, work, f); return;
        default: return;
    }
}
