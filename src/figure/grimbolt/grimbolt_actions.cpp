// The scientist's action state machine: a preamble of damage and queued
// requests every frame, then the checks of the current action in order; the
// first check that changes the action ends the frame's decision.
#include <cmath>
#include <cstdlib>

#include "platform/crt.h"
#include "src/sound/adx.h"
#include "src/land/c_colli.h"
#include "src/figure/character_effects.h"
#include "src/figure/grimbolt/grimbolt.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/player/player_action_kit.h"
#include "src/player/player_actions.h"
#include "src/player/player_carry.h"
#include "src/player/player_effects.h"
#include "src/player/player_input.h"
#include "src/player/player_move.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"

namespace {

namespace kit = player_kit;

constexpr uint32_t kMashBits = 0x306FE;
constexpr uint32_t kGrimboltSoundPush = 0xFFFF000F;

const ActionButtonBytes* PadButtons(const PlayerWork* work) {
    return work->playerNumber >= 0 && work->playerNumber < 2 ? &ActionButtons[work->playerNumber] : nullptr;
}
bool StickUsable(const ObjectWork* object, const PlayerWork* work) { return HasUsableStick(object, work); }
// The world velocity points along the gravity (or across it).
bool GrimboltFallingDown(PlayerVelocityWork* velocity) {
    const VxVector& v = PlayerVelocityOf(velocity)->velocity;
    const VxVector& g = Gravity.direction;
    return v.x * g.x + v.y * g.y + v.z * g.z >= 0.0f;
}
void StopGrimboltPushSound(const ObjectWork* object) {
    StopSoundEffect(SoundOwnerKey(object), int32_t(kGrimboltSoundPush));
}

int32_t GrimboltRequest(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, GrimboltWork* g) {
    return CheckGrimboltObjectRequest(object, velocity, work, g);
}
int32_t GrimboltRequestOrCarried(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, GrimboltWork* g) {
    return kit::Carrying(object) ? CheckGrimboltObjectRequestCarrying(object, velocity, work, g)
                                 : CheckGrimboltObjectRequest(object, velocity, work, g);
}
int32_t GrimboltButton(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    return CheckGrimboltActionButton(object, velocity, work);
}
int32_t GrimboltJump(ObjectWork* object, PlayerWork* work) { return CheckGrimboltJump(work, object); }
int32_t GrimboltFall(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    return CheckPlayerFall(object, velocity, work);
}
int32_t GrimboltStop(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    return CheckPlayerStop(object, work, velocity);
}

// The landing: a brake when the stick points away while moving forward, a
// stop with the landing motion, else running on.
void GrimboltLand(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, bool carryingForm,
                  bool brakeCarrying) {
    PlaySoundEffect(0x2003, 0, 0, 0);
    if (kit::StickAway(object, work) && work->localSpeed.x > 0.0f) {
        if (brakeCarrying) kit::Go(object, work, 27, 33);
        else kit::Go(object, work, 12, 18);
        return;
    }
    if (GrimboltStop(object, velocity, work) != 0) {
        kit::TakeTargetTilt(object, velocity);
        const VxVector& v = PlayerVelocityOf(velocity)->velocity;
        if (!carryingForm) {
            const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            work->motion.requested = speed < 1.0f ? 1 : (speed < 2.5f ? 16 : 17);
        } else {
            work->motion.requested = v.y > -5.0f ? 35 : 48;
        }
        return;
    }
    kit::TakeTargetTilt(object, velocity);
    object->action = carryingForm ? 25 : 1;
    SetPlayerRunMotion(work, object);
}
void GrimboltLand(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    const bool carrying = kit::Carrying(object);
    GrimboltLand(object, velocity, work, carrying, carrying);
}

// Damage and the requests queued for the action button.
void GrimboltPreamble(ObjectWork* object, PlayerWork* work) {
    int16_t& timer = PlayerImmunityTimer(object);
    if ((work->status & kPlayerStatusInvincible) != 0) {
        kit::Set(object, kPlayerFlagHurt);
        timer = 0;
    } else if (timer == 0) {
        if (CheckPlayerDamage(object, work) != 0) {
            kit::Set(object, kPlayerFlagHurt);
            if (kit::Carrying(object)) DropPlayerCarriedObject(object, work);
            kit::Clear(object, 0x3900);
            work->status = uint16_t(work->status & ~kPlayerStatusBarriers);
        } else {
            kit::Clear(object, kPlayerFlagHurt);
        }
    } else if (timer > 0) {
        --timer;
        kit::Clear(object, kPlayerFlagDamaged);
    }
    const uint8_t action = object->action;
    if (action == 0) PushPlayerUpgradeAction(work);
    if (kit::OnGround(object) && action <= 1 && work->offeredAction == 50) PushActionRequest(work, 50);
    QueuePlayerContactActions(work, object);
    QueuePlayerCarryReleaseAction(object, work);
    if ((action == 22 || action == 23) && (GetPlayerContactObjectFlags(work, object) & 0xC00) != 0)
        PushActionRequest(work, 24);
    if (!kit::Carrying(object) && kit::OnGround(object) && action <= 1) PushActionRequest(work, 60);
    if (action == 0) {
        if (work->requestCount == 0) PushActionRequest(work, 3);
        PushActionRequest(work, 42);
    }
}

// The push actions' contact rule (14, and 32 for the classes it does not keep).
void GrimboltPushContact(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    const CollisionRecord* record = object->collision;
    bool contact = record != nullptr && (record->flags & kCollisionPushed) != 0 &&
                   (object->flags & kPlayerFlagDamaged) == 0 && (record->flags & kCollisionSide) != 0;
    if (contact && record->lastPartner != nullptr && record->lastPartner->shapes != nullptr &&
        record->lastPartnerShape >= 0 && record->lastPartnerShape < record->lastPartner->shapeCount &&
        (record->lastPartner->shapes[record->lastPartnerShape].flags & 0x2000) != 0 && !kit::Carrying(object))
        contact = false;
    if (!contact) {
        DropPlayerCarriedObject(object, work);
        kit::Go(object, work, 1, 6);
        StopGrimboltPushSound(object);
        return;
    }
    switch (GetStickVsNormalClass(object, work)) {
        case 3:
            if (!kit::Carrying(object)) {
                kit::Go(object, work, 1, 6);
                StopGrimboltPushSound(object);
            }
            return;
        case 4: return;
        default:
            if (kit::Carrying(object)) kit::Go(object, work, 32, 40);
            else kit::Go(object, work, 1, 6);
            StopGrimboltPushSound(object);
            return;
    }
    (void)velocity;
}

// The scientist's voices beside the common lift and throw sounds.
void GrimboltTakeVoice(const ObjectWork*, const PlayerWork*) { PlayVoice(2, 1718); }
void GrimboltThrowVoice(const ObjectWork*, const PlayerWork*) { PlayVoice(2, 1722); }
void GrimboltSetDownVoice(const ObjectWork*, const PlayerWork*) { PlayVoice(2, 1720); }

// Hold from frame 5; the set-down acts up to frame 5 and leaves the object's
// held flag to the object.
constexpr CarryActionStyle kGrimboltCarry = {
    5.0f, 5.0f, false, GrimboltTakeVoice, GrimboltThrowVoice, GrimboltSetDownVoice};

}  // namespace

int32_t CheckGrimboltObjectRequest(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work,
                                   GrimboltWork* grimbolt) {
    if ((object->flags & kPlayerFlagActionRequest) == 0) return 0;
    uint16_t clear = 0x2500;
    switch (object->nextAction) {
        case 1:
            kit::Go(object, work, 2, 8);
            work->pathDistance = 0.0f;
            kit::Clear(object, 0x100);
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
            return 0;
        case 22:
            kit::Go(object, work, 38, 55);
            if (grimbolt != nullptr) grimbolt->struggleCounter = 180;
            ClearPlayerSpeed(work, velocity);
            break;
        case 24:
            kit::Go(object, work, 16, 24);
            PlaySoundEffectAt(&object->pos, 0x300F, 0, 0, 127);
            CrashStar(work->playerNumber);
            break;
        case 25:
            kit::Go(object, work, 53, 56);
            work->underwaterCounter = 0;
            break;
        case 26: {
            kit::Go(object, work, 21, 35);
            work->carriedObject = static_cast<Task*>(work->eventObject);
            work->eventObject = nullptr;
            if (work->carriedObject != nullptr && work->carriedObject->objectWork != nullptr)
                kit::Set(work->carriedObject->objectWork, 0x8000);
            clear = 0x2508;
            kit::Set(object, kPlayerFlagCarrying);
            break;
        }
        case 27: kit::Go(object, work, 55, 57); break;
        case 33: kit::Go(object, work, 53, int16_t(work->actionArgument)); break;
        case 36:
            kit::Clear(object, 0x3C);
            work->status = uint16_t(work->status & ~kPlayerStatusRestartClear);
            SetPlayerStandAction(object, work, velocity);
            break;
        case 37: kit::Go(object, work, 57, 59); break;
        default: return 0;
    }
    kit::Clear(object, clear);
    return 1;
}

int32_t CheckGrimboltObjectRequestCarrying(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work,
                                           GrimboltWork* grimbolt) {
    if ((object->flags & kPlayerFlagActionRequest) == 0) return 0;
    switch (object->nextAction) {
        case 1:
            DropPlayerCarriedObject(object, work);
            kit::Go(object, work, 2, 8);
            work->pathDistance = 0.0f;
            kit::Clear(object, 0x100);
            kit::Clear(object, 0x500);
            kit::Set(object, 0x2000);
            return 1;
        case 9:
        case 24:
        case 27:
        case 33:
        case 36:
        case 37:
            DropPlayerCarriedObject(object, work);
            return CheckGrimboltObjectRequest(object, velocity, work, grimbolt);
        case 22:
            DropPlayerCarriedObject(object, work);
            kit::Go(object, work, 38, 55);
            if (grimbolt != nullptr) grimbolt->struggleCounter = 180;
            ClearPlayerSpeed(work, velocity);
            kit::Clear(object, 0x2100);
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
        case 5:
        case 7:
        case 25: return 0;
        default: return CheckGrimboltObjectRequest(object, velocity, work, grimbolt);
    }
}

int32_t CheckGrimboltActionButton(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    const ActionButtonBytes* buttons = PadButtons(work);
    if (buttons == nullptr || buttons->actionPressed == 0 || work->requestCount <= 0) return 0;
    const int count = work->requestCount < 8 ? work->requestCount : 8;
    int8_t chosen = work->requests[0];
    for (int i = 0; i < count; ++i)
        if (work->requests[i] == work->offeredAction) chosen = work->offeredAction;
    if (CurrentStage == 90 && chosen == work->requests[0] && work->requests[0] == 60) return 0;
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
        case 49: SetPlayerAction49(work, object); return 1;
        case 43: StartPlayerPomunadeAction(work, object); return 1;
        case 44:
            kit::Go(object, work, 44, 73);
            kit::Clear(object, 0x2500);
            return 1;
        case 50:
            kit::Go(object, work, 50, 0);
            kit::Clear(object, 0x2500);
            return 1;
        case 60: StartGrimboltAttack(velocity, object, work); return 1;
        default: return 0;
    }
}

int32_t CheckGrimboltJump(PlayerWork* work, ObjectWork* object) {
    const ActionButtonBytes* buttons = PadButtons(work);
    if ((object->flags & kPlayerFlagNoControl) != 0 || buttons == nullptr || buttons->aPressed == 0) return 0;
    PlayerVelocityWork* velocity = PlayerVelocityWorks[work->playerNumber & 7];
    bool heldJump = false;
    if (kit::Carrying(object)) {
        if ((GetPlayerContactObjectFlags(work, object) & 0x200) != 0) heldJump = true;
        else DropPlayerCarriedObject(object, work);
    }
    if (heldJump) {
        object->action = 29;
        work->localSpeed.y = work->physics.jumpSpeed;
        work->motion.requested = 35;
    } else {
        object->action = 6;
        work->localSpeed.y = work->physics.jumpSpeed;
        Task* under = work->objectUnder;
        if (under != nullptr && under->auxWork != nullptr && velocity != nullptr) {
            const auto* words = reinterpret_cast<const float*>(under->auxWork);
            PlayerVelocityOf(velocity)->push = {words[0], words[1], words[2]};
        }
        work->motion.requested = 65;
    }
    kit::Clear(object, kPlayerFlagHeld);
    work->jumpHold = 0;
    PlaySoundEffect(0x2001, 0, 0, 0);
    PlayVoice(2, 1626);
    return 1;
}

void StartGrimboltAttack(PlayerVelocityWork* velocity, ObjectWork* object, PlayerWork* work) {
    object->action = 60;
    work->motion.requested = work->localSpeed.x < work->physics.walkSpeed ? 162 : 163;
    work->motion.next = 0;
    kit::Set(object, 0x400);
    work->localSpeed = {0.0f, 0.0f, 0.0f};
    if (velocity != nullptr) PlayerVelocityOf(velocity)->velocity = {0.0f, 0.0f, 0.0f};
    PlaySoundEffectDelayed(0x2008, 18);
    PlayVoice(2, 1730);
}

int32_t UpdateGrimboltLift(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    return UpdateCarryLift(object, velocity, work, kGrimboltCarry);
}

int32_t UpdateGrimboltPickUp(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    return UpdateCarryPickUp(object, velocity, work, kGrimboltCarry);
}

int32_t UpdateGrimboltThrow(ObjectWork* object, PlayerWork* work) {
    return UpdateCarryThrow(object, work, kGrimboltCarry);
}

int32_t UpdateGrimboltRideThrow(Task* task, ObjectWork* object, PlayerWork* work) {
    return UpdateCarryRideThrow(task, object, work, kGrimboltCarry);
}

void RunGrimboltActions(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, GrimboltWork* g) {
    GrimboltPreamble(object, work);
    PlayerMotionControl& motion = work->motion;
    const PlayerPhysicsParams& P = work->physics;
    switch (object->action) {
        case 0:
            if (GrimboltRequest(object, velocity, work, g) || GrimboltButton(object, velocity, work) ||
                GrimboltFall(object, velocity, work) || GrimboltJump(object, work))
                return;
            if (StickUsable(object, work)) {
                kit::Go(object, work, 1, 6);
            } else if (work->surfaceUp.y < 0.77f && vxVectorLength(&work->localSpeed) > P.actionSpeedThreshold) {
                kit::Go(object, work, 17, TurnPlayerDownSlope(work, object, velocity) < 0.0f ? 29 : 28);
            }
            return;
        case 1:
            if (GrimboltRequest(object, velocity, work, g)) return;
            if (GrimboltButton(object, velocity, work) || GrimboltFall(object, velocity, work) ||
                GrimboltJump(object, work) || GrimboltStop(object, velocity, work)) {
                kit::Clear(object, 0x2000);
                return;
            }
            if (FindPlayerStandableHit(object) != nullptr && GetStickVsNormalClass(object, work) == 4) {
                SetPlayerPushWallAction(work, object, velocity);
                return;
            }
            if (kit::StickAway(object, work) && work->localSpeed.x >= P.walkSpeed) {
                kit::Go(object, work, 12, 18);
                PlaySoundEffect(0x2007, 0, 0, 0);
                kit::Clear(object, 0x2000);
            }
            return;
        case 2:
            kit::Clear(object, 0x500);
            if (GrimboltRequest(object, velocity, work, g)) return;
            if (GrimboltButton(object, velocity, work) || GrimboltFall(object, velocity, work) ||
                GrimboltJump(object, work)) {
                kit::Clear(object, 0x2000);
                return;
            }
            if (work->localSpeed.x < P.walkSpeed) {
                kit::Go(object, work, 1, 6);
                kit::Clear(object, 0x2000);
            } else if (GrimboltStop(object, velocity, work)) {
                kit::Clear(object, 0x2000);
            }
            return;
        case 6:
            if (GrimboltRequest(object, velocity, work, g) || GrimboltButton(object, velocity, work)) return;
            if (kit::OnGround(object)) {
                GrimboltLand(object, velocity, work);
                kit::Clear(object, 0x500);
                return;
            }
            if ((object->flags & kPlayerFlagNoControl) == 0 && CountPlayerJumpHold(work) != 0)
                work->localSpeed.y += P.jumpLift * 0.8f;
            if ((motion.requested == 65 || motion.requested == 66) && work->localSpeed.y <= 0.0f) motion.requested = 67;
            if (CanPlayerGrabLedge(work, object, velocity) != 0) {
                StartPlayerLedgeHang(work, velocity, object);
                kit::Clear(object, 0x500);
            }
            return;
        case 7:
        case 8:
            if (GrimboltRequest(object, velocity, work, g)) return;
            if (GrimboltFallingDown(velocity)) kit::Go(object, work, 10, 14);
            return;
        case 9:
            if (GrimboltRequest(object, velocity, work, g)) return;
            if (kit::OnGround(object)) GrimboltLand(object, velocity, work);
            return;
        case 10:
            if (GrimboltRequest(object, velocity, work, g)) return;
            if (kit::OnGround(object)) {
                GrimboltLand(object, velocity, work);
            } else if (CanPlayerGrabLedge(work, object, velocity) != 0) {
                StartPlayerLedgeHang(work, velocity, object);
                kit::Clear(object, 0x500);
            }
            return;
        case 11:
            if (GrimboltRequest(object, velocity, work, g) || GrimboltButton(object, velocity, work)) return;
            if (motion.requested == 61) return;
            if (kit::OnGround(object)) {
                kit::TakeTargetTilt(object, velocity);
                SetPlayerStandAction(object, work, velocity);
            } else {
                kit::Go(object, work, 10, 15);
            }
            return;
        case 12:
            if (GrimboltRequest(object, velocity, work, g) || GrimboltFall(object, velocity, work) ||
                GrimboltJump(object, work))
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
            if (GrimboltRequest(object, velocity, work, g) || GrimboltButton(object, velocity, work) ||
                GrimboltJump(object, work) || GrimboltFall(object, velocity, work) ||
                GrimboltStop(object, velocity, work)) {
                StopGrimboltPushSound(object);
                return;
            }
            GrimboltPushContact(object, velocity, work);
            return;
        case 15:
            if (GrimboltRequest(object, velocity, work, g)) return;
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
                } else if (timer >= 1 && timer <= 60 && StickUsable(object, work)) {
                    if (GrimboltJump(object, work)) return;
                    if (kit::OnGround(object)) {
                        object->action = 1;
                        SetPlayerRunMotion(work, object);
                    }
                } else if (timer == 120) {
                    return;
                } else if (kit::OnGround(object)) {
                    kit::TakeTargetTilt(object, velocity);
                    motion.requested = 22;
                }
            } else if (GrimboltStop(object, velocity, work)) {
                SetPlayerStandAction(object, work, velocity);
            } else {
                object->action = 1;
                SetPlayerRunMotion(work, object);
            }
            return;
        case 16:
            if (motion.requested == 24) return;
            if (GrimboltFall(object, velocity, work)) return;
            if (motion.requested == 25) return;
            SetPlayerStandAction(object, work, velocity);
            return;
        case 17:
            if (GrimboltRequest(object, velocity, work, g) || GrimboltFall(object, velocity, work) ||
                GrimboltJump(object, work))
                return;
            if (StickUsable(object, work)) {
                kit::Go(object, work, 1, 6);
            } else if (vxVectorLength(&work->localSpeed) < P.actionSpeedThreshold || work->surfaceUp.y > 0.98f) {
                object->action = 0;
                work->holdTimer = 0;
                motion.requested = 1;
            }
            return;
        case 18: GrimboltRequestOrCarried(object, velocity, work, g); return;
        case 19:
            if (GrimboltRequestOrCarried(object, velocity, work, g) || GrimboltFall(object, velocity, work)) return;
            UpdateGrimboltLift(object, velocity, work);
            return;
        case 20:
        case 26:
            if (GrimboltRequestOrCarried(object, velocity, work, g) || UpdateGrimboltThrow(object, work)) return;
            if (motion.requested == 49 || motion.requested == 50 || motion.requested == 53) return;
            SetPlayerStandAction(object, work, velocity);
            return;
        case 21:
            if (GrimboltRequestOrCarried(object, velocity, work, g) || EndPlayerCarryState(object, work, velocity) ||
                GrimboltFall(object, velocity, work))
                return;
            if (CountPlayerCarryCharge(work, object)) {
                kit::Go(object, work, 35, 42);
                PlayVoice(2, 1728);
                ClearPlayerSpeed(work, velocity);
                return;
            }
            if (GrimboltButton(object, velocity, work) || GrimboltJump(object, work)) return;
            if (StickUsable(object, work)) kit::Go(object, work, 25, 38);
            return;
        case 22:
        case 23:
            if (GrimboltButton(object, velocity, work)) return;
            if ((kit::Control(work).pressed & input_bits::kAction) == 0 && (kit::Control(work).pressed & 0x200) == 0 &&
                CheckPlayerPushWall(work, 0, object))
                return;
            GrimboltJump(object, work);
            return;
        case 25:
            if (GrimboltRequestOrCarried(object, velocity, work, g)) return;
            if (GrimboltFall(object, velocity, work) || GrimboltButton(object, velocity, work) ||
                GrimboltJump(object, work) || EndPlayerCarryState(object, work, velocity) ||
                GrimboltStop(object, velocity, work)) {
                kit::Clear(object, 0x2000);
                return;
            }
            if (kit::StickAway(object, work) && work->localSpeed.x >= P.walkSpeed) {
                kit::Go(object, work, 27, 33);
                PlaySoundEffect(0x2007, 0, 0, 0);
                kit::Clear(object, 0x2000);
            }
            return;
        case 27:
            if (GrimboltRequestOrCarried(object, velocity, work, g) || GrimboltFall(object, velocity, work) ||
                GrimboltJump(object, work))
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
            if (GrimboltRequestOrCarried(object, velocity, work, g) || GrimboltButton(object, velocity, work)) return;
            if (kit::OnGround(object)) {
                GrimboltLand(object, velocity, work, true, true);
            } else if (EndPlayerCarryState(object, work, velocity)) {
                kit::Clear(object, 0x2000);
            }
            return;
        case 29:
            if (GrimboltRequestOrCarried(object, velocity, work, g)) return;
            if (kit::OnGround(object)) {
                GrimboltLand(object, velocity, work, true, true);
                kit::Clear(object, 0x100);
                return;
            }
            if ((kit::Control(work).held & input_bits::kA) != 0) work->localSpeed.y += P.jumpLift * 0.4f;
            if (EndPlayerCarryState(object, work, velocity) || GrimboltButton(object, velocity, work)) return;
            if (GrimboltFallingDown(velocity)) kit::Go(object, work, 28, 46);
            return;
        case 30:
        case 31:
            if (GrimboltFallingDown(velocity)) kit::Go(object, work, 28, 46);
            return;
        case 32: {
            if (GrimboltRequest(object, velocity, work, g) || GrimboltButton(object, velocity, work) ||
                GrimboltJump(object, work) || GrimboltFall(object, velocity, work)) {
                StopGrimboltPushSound(object);
                return;
            }
            const CollisionRecord* record = object->collision;
            const bool contact = record != nullptr && (record->flags & kCollisionPushed) != 0 &&
                                 (object->flags & kPlayerFlagDamaged) == 0 && (record->flags & kCollisionSide) != 0;
            const int32_t c = contact ? GetStickVsNormalClass(object, work) : -1;
            if (c == 0 || c == 4) {
                if (c == 4) SetPlayerPushWallAction(work, object, velocity);
                if (kit::Carrying(object)) {
                    kit::Go(object, work, 23, 44);
                    StopGrimboltPushSound(object);
                }
                return;
            }
            GrimboltPushContact(object, velocity, work);
            return;
        }
        case 33:
            if (GrimboltRequestOrCarried(object, velocity, work, g)) return;
            if (kit::OnGround(object)) {
                GrimboltLand(object, velocity, work, kit::Carrying(object), true);
                return;
            }
            if (UpdateGrimboltThrow(object, work)) return;
            if (motion.requested == 51 || motion.requested == 52) return;
            kit::Go(object, work, 10, 15);
            return;
        case 34:
            if (GrimboltRequestOrCarried(object, velocity, work, g) || GrimboltFall(object, velocity, work) ||
                GrimboltJump(object, work))
                return;
            if (IsAttachedObjectKind13(object, work)) {
                if (CountPlayerButtonHold(work, object)) kit::Go(object, work, 23, 44);
            } else {
                SetPlayerStandAction(object, work, velocity);
                DropPlayerCarriedObject(object, work);
            }
            return;
        case 35:
            if (GrimboltRequestOrCarried(object, velocity, work, g) || GrimboltFall(object, velocity, work) ||
                GrimboltJump(object, work))
                return;
            if (kit::Carrying(object) && work->carriedObject != nullptr && work->carriedObject->objectWork != nullptr &&
                work->carriedObject->objectWork->kind == 10) {
                if (CountPlayerButtonHold(work, object)) kit::Go(object, work, 21, 35);
            } else {
                SetPlayerStandAction(object, work, velocity);
                DropPlayerCarriedObject(object, work);
            }
            return;
        case 38: {
            if (GrimboltRequest(object, velocity, work, g)) return;
            const int p = work->playerNumber & 7;
            if ((StickPushed[p] != 0 || (kit::Control(work).pressed & kMashBits) != 0) && g != nullptr)
                g->struggleCounter = int16_t(g->struggleCounter - 20);
            if (g == nullptr || g->struggleCounter <= 0) SetPlayerStandAction(object, work, velocity);
            return;
        }
        case 39:
            if (GrimboltRequest(object, velocity, work, g)) return;
            if (CheckPlayerLedge(work, object) == 0) kit::Go(object, work, 10, 15);
            else CheckPlayerLedgeHangInput(work, object);
            return;
        case 40:
            if (GrimboltRequest(object, velocity, work, g)) return;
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
            if (GrimboltRequest(object, velocity, work, g) || GrimboltFall(object, velocity, work)) return;
            UpdatePlayerHangIdle(velocity, work, object);
            return;
        case 42:
        case 53:
            if (GrimboltRequest(object, velocity, work, g)) return;
            if ((motion.flags & kMotionEnded) != 0) SetPlayerStandAction(object, work, velocity);
            return;
        case 43:
            if (GrimboltRequest(object, velocity, work, g) || GrimboltFall(object, velocity, work) ||
                GrimboltJump(object, work))
                return;
            if (ApproachObjectAhead(work, object, velocity) == 0) SetPlayerStandAction(object, work, velocity);
            return;
        case 44:
            if (GrimboltRequestOrCarried(object, velocity, work, g)) return;
            if (UpdateGrimboltRideThrow(PlayerTasks[work->playerNumber & 7], object, work)) return;
            if (motion.requested != 73) SetPlayerStandAction(object, work, velocity);
            return;
        case 49:
            if (GrimboltRequestOrCarried(object, velocity, work, g) || GrimboltFall(object, velocity, work)) return;
            UpdateGrimboltPickUp(object, velocity, work);
            return;
        case 50:
            if (GrimboltRequest(object, velocity, work, g)) return;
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
        case 60:
            if (GrimboltRequest(object, velocity, work, g) || GrimboltFall(object, velocity, work)) return;
            if (motion.requested != 162 && motion.requested != 163 && motion.current != 162 && motion.current != 163)
                SetPlayerStandAction(object, work, velocity);
            return;
        default: return;
    }
}
