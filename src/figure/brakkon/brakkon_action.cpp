// The digger family's action cases for the common actions (standing, running,
// rails, jumps, falls, carrying, hanging and the actions objects impose), the
// requests objects leave for the player, the family's jump and the bar hang.
// Each case runs its checks in order; the first check that changes the action
// ends the step's decision.
#include <cmath>

#include "src/sound/adx.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/figure/character_effects.h"
#include "src/figure/vantu/vantu.h"
#include "src/kernel/game_flow.h"
#include "src/player/player_action_kit.h"
#include "src/player/player_actions.h"
#include "src/player/player_carry.h"
#include "src/player/player_input.h"
#include "src/player/player_move.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"

namespace {

namespace kit = player_kit;

float Forward(const PlayerWork* w) { return w->localSpeed.x; }

// The world velocity has a non-negative component along the gravity.
bool Descending(PlayerVelocityWork* v) {
    const VxVector& u = PlayerVelocityOf(v)->velocity;
    const VxVector& g = Gravity.direction;
    return u.x * g.x + u.y * g.y + u.z * g.z >= 0.0f;
}

void BrakkonActionVoice(const PlayerWork* w, int32_t digger) {
    if (w->kind == kBrakkonKindDigger) PlayVoice(2, digger);
    else if (w->kind == kBrakkonKindBat) PlayVoice(2, digger + 1);
}

int32_t BumpSoundOf(int32_t kind) {
    switch (kind) {
        case kBrakkonKindDigger: return 0x300B;
        case kBrakkonKindBat: return 0x301C;
        case kBrakkonKindDiggerAlt: return 0x3028;
        default: return -1;
    }
}

void PlayBumpSound(const ObjectWork* o, const PlayerWork* w) {
    const int32_t sound = BumpSoundOf(w->kind);
    if (sound >= 0) PlaySoundEffectAt(&o->pos, sound, 0, 127, 0);
}

void LandingSound(const PlayerWork* w) { PlaySoundEffect(w->kind == kBrakkonKindBatAlt ? 0x2018 : 0x2003, 0, 0, 0); }

// The landing of the air actions; true when the player was on the ground.
bool BrakkonLand(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) {
    if (!kit::OnGround(o)) return false;
    if (o->action == 6) kit::Clear(o, kPlayerFlagsBallPose);
    if (IsStickAwayFromFacing(o, w) != 0 && Forward(w) > 0.0f) {
        kit::Go(o, w, 12, 18);
        w->motion.next = 0;
    } else if (CheckPlayerStop(o, w, v) != 0) {
        kit::TakeTargetTilt(o, v);
        const float s = vxVectorLength(&PlayerVelocityOf(v)->velocity);
        if (s < 1.0f) w->motion.requested = 1;
        else if (s < 2.5f) w->motion.requested = 16;
        else {
            w->motion.requested = 17;
            Vibrate(w->playerNumber, 0, 15, 6);
        }
    } else {
        kit::TakeTargetTilt(o, v);
        o->action = 1;
        SetPlayerRunMotion(w, o);
    }
    LandingSound(w);
    return true;
}

// The landing of the carrying air actions 28 and 29.
bool CarryLand(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) {
    if (!kit::OnGround(o)) return false;
    if (IsStickAwayFromFacing(o, w) != 0 && Forward(w) > 0.0f) {
        kit::Go(o, w, 27, 33);
    } else if (CheckPlayerStop(o, w, v) != 0) {
        kit::TakeTargetTilt(o, v);
        if (vxVectorLength(&PlayerVelocityOf(v)->velocity) < 2.5f) w->motion.requested = 35;
        else {
            w->motion.requested = 48;
            Vibrate(w->playerNumber, 0, 15, 6);
        }
    } else {
        kit::TakeTargetTilt(o, v);
        o->action = 25;
        SetPlayerRunMotion(w, o);
    }
    LandingSound(w);
    return true;
}

// The family's lift and throw timing: hold from frame 2 (the digger) or 6
// (the bat); the lift sound by kind before the common one.
void TakeSound(const ObjectWork* o, const PlayerWork* w) {
    if (w->kind == kBrakkonKindDigger) PlaySoundEffectAt(&o->pos, 0x3004, 0, 127, 0);
    else if (w->kind == kBrakkonKindBat) PlaySoundEffectAt(&o->pos, 0x3015, 0, 127, 0);
}
void ThrowSound(const ObjectWork* o, const PlayerWork* w) {
    if (w->kind == kBrakkonKindDigger) PlaySoundEffectAt(&o->pos, 0x3005, 0, 127, 0);
    else if (w->kind == kBrakkonKindBat) PlaySoundEffectAt(&o->pos, 0x3016, 0, 127, 0);
}
constexpr CarryActionStyle kDiggerCarry = {2.0f, 2.0f, true, TakeSound, ThrowSound, nullptr};
constexpr CarryActionStyle kBatCarry = {6.0f, 6.0f, true, TakeSound, ThrowSound, nullptr};
const CarryActionStyle& CarryStyle(const PlayerWork* w) { return w->characterId == 5 ? kBatCarry : kDiggerCarry; }

struct BrakkonChecks {
    ObjectWork* o;
    PlayerVelocityWork* v;
    PlayerWork* w;
    BrakkonWork* b;
    bool O() { return ApplyBrakkonObjectRequest(o, v, w, b) != 0; }
    bool OStar() { return kit::Carrying(o) ? ApplyBrakkonCarryRequest(o, v, w, b) != 0 : O(); }
    bool OCarry() { return ApplyBrakkonCarryRequest(o, v, w, b) != 0; }
    bool A() { return TakeBrakkonActionRequest(o, v, w, b) != 0; }
    bool D() { return CheckBrakkonDive(o, v, w, b) != 0; }
    bool F() {
        if (CheckPlayerFall(o, v, w) == 0) return false;
        b->actionTimer = 0;
        return true;
    }
    bool J() { return CheckBrakkonJump(o, w) != 0; }
    bool S() { return CheckPlayerStop(o, w, v) != 0; }
    bool Ledge() {
        if (CanPlayerGrabLedge(w, o, v) == 0) return false;
        StartPlayerLedgeHang(w, v, o);
        kit::Clear(o, kPlayerFlagsBallPose);
        return true;
    }
};

void StopBrakkonPushSound(ObjectWork* o) {
    StopSoundEffect(uint32_t(reinterpret_cast<uintptr_t>(o)), int32_t(0xFFFF000F));
}

// The push of actions 14 and 32 holds while the collision record has flags
// 0x10 and 0x4, ObjectWork flag 0x4 is clear and the partner's hit shape lacks
// 0x2000 (or the player carries).
bool PushHolds(const ObjectWork* o) {
    const CollisionRecord* r = o->collision;
    if (r == nullptr || (r->flags & 0x14) != 0x14 || (o->flags & kPlayerFlagDamaged) != 0) return false;
    if (kit::Carrying(o)) return true;
    const CollisionRecord* p = r->lastPartner;
    if (p == nullptr || p->shapes == nullptr || r->lastPartnerShape < 0 || r->lastPartnerShape >= p->shapeCount)
        return true;
    return (p->shapes[r->lastPartnerShape].flags & 0x2000) == 0;
}

void BrakkonFall(ObjectWork* o, PlayerWork* w, BrakkonWork* b) {
    kit::Go(o, w, 10, 15);
    b->actionTimer = 0;
}

void RunCommonCase(BrakkonChecks& c) {
    ObjectWork* o = c.o;
    PlayerVelocityWork* v = c.v;
    PlayerWork* w = c.w;
    BrakkonWork* b = c.b;
    switch (o->action) {
        case 0:
            if (c.O() || c.A() || c.D() || c.F() || c.J()) return;
            if (kit::StickCounts(o, w)) {
                kit::Go(o, w, 1, 6);
                return;
            }
            if (w->surfaceUp.y < 0.77f && vxVectorLength(&w->localSpeed) > w->physics.actionSpeedThreshold) {
                o->action = 17;
                w->motion.requested = TurnPlayerDownSlope(w, o, v) >= 0.0f ? 28 : 29;
            }
            return;
        case 1:
            if (c.O() || c.A() || c.D() || c.F() || c.J() || c.S()) return;
            if (FindPlayerStandableHit(o) != nullptr) {
                if (GetSurfaceDirectionClass(w, o) == 4) SetPlayerPushWallAction(w, o, v);
                return;
            }
            if (IsStickAwayFromFacing(o, w) != 0 && Forward(w) >= w->physics.walkSpeed) {
                kit::Go(o, w, 12, 18);
                w->motion.next = 0;
                PlaySoundEffect(0x2002, 0, 0, 0);
            }
            return;
        case 2:
            kit::Clear(o, kPlayerFlagsBallPose);
            if (c.O()) return;
            if (c.F()) return;
            if (c.A() || c.J()) {
                kit::Clear(o, kPlayerFlagAutoRun);
                return;
            }
            if (Forward(w) < w->physics.walkSpeed) {
                kit::Go(o, w, 1, 6);
                kit::Clear(o, kPlayerFlagAutoRun);
                return;
            }
            if (c.S()) kit::Clear(o, kPlayerFlagAutoRun);
            return;
        case 5: {
            if (c.O()) return;
            const bool fell = c.F();
            if (fell || Forward(w) < 1.85f) {
                w->motion.requested = 11;
                w->motionSpeed = 2.0f;
                o->ang.x = 0;
                o->ang.z = 0;
                kit::Clear(o, kPlayerFlagAutoRun);
                kit::Set(o, kPlayerFlagsBallPose);
            }
            return;
        }
        case 6: {
            if (c.O() || c.A() || CheckBrakkonStageBump(o, v, w, b) != 0 || c.D()) return;
            if (BrakkonLand(o, v, w)) return;
            const bool deep = IsBrakkonDeepWater(o, w) != 0;
            if (!kit::MotionIs(w, 108) && !deep && kit::Buttons(w).aPressed != 0 &&
                (o->flags & kPlayerFlagNoControl) == 0) {
                StartBrakkonGlideAction(o, w, b);
                return;
            }
            if ((o->flags & kPlayerFlagNoControl) == 0 && CountPlayerJumpHold(w) != 0) {
                w->localSpeed.y += 0.8f * w->physics.jumpLift;
                return;
            }
            if (w->localSpeed.y <= 0.0f) {
                if (kit::MotionIs(w, 65) || kit::MotionIs(w, 66)) w->motion.requested = 67;
                else if (kit::MotionIs(w, 92)) w->motion.requested = 93;
            }
            if (deep) return;
            if (c.Ledge()) return;
            if (PlayerVelocityOf(v)->velocity.y <= 0.0f && ProbeBrakkonJumpFront(o, v, w) == 2) {
                kit::Clear(o, kPlayerFlagRotatedBody);
                StartBrakkonClimb(v, o, w);
            }
            return;
        }
        case 7:
        case 8:
            if (c.O() || c.D()) return;
            if (Descending(v)) {
                const bool curl = o->action == 8 && kit::MotionIs(w, 92);
                kit::Go(o, w, 10, curl ? 93 : 14);
                b->actionTimer = 0;
            }
            return;
        case 10: {
            if (c.O() || c.D()) return;
            if (BrakkonLand(o, v, w)) return;
            if (kit::Buttons(w).aPressed != 0) {
                EnterBrakkonJumpState(o, w);
                return;
            }
            if (kit::Buttons(w).aHeld != 0) {
                const int16_t before = b->actionTimer;
                ++b->actionTimer;
                if (before > 60) StartBrakkonGlideAction(o, w, b);
            }
            return;
        }
        case 11: {
            if (c.O() || c.A()) return;
            const int16_t before = w->holdTimer;
            ++w->holdTimer;
            if (before > 180 || kit::StickFlicked(w) || kit::Buttons(w).aPressed != 0 ||
                kit::Buttons(w).actionPressed != 0) {
                if (kit::OnGround(o)) {
                    kit::TakeTargetTilt(o, v);
                    SetPlayerStandAction(o, w, v);
                } else {
                    BrakkonFall(o, w, b);
                }
            }
            return;
        }
        case 12:
            if (c.O() || c.F() || c.J()) return;
            if (!kit::MotionIs(w, 18)) SetPlayerStandAction(o, w, v);
            return;
        case 14: {
            bool left = c.O() || c.A() || c.J() || c.F() || c.S();
            if (!left) {
                if (!PushHolds(o)) {
                    DropPlayerCarriedObject(o, w);
                    kit::Go(o, w, 1, 6);
                    left = true;
                } else {
                    const int32_t k = GetStickVsNormalClass(o, w);
                    if (k == 3) {
                        if (!kit::Carrying(o)) {
                            kit::Go(o, w, 1, 6);
                            left = true;
                        }
                    } else if (k != 4) {
                        if (kit::Carrying(o)) kit::Go(o, w, 32, 40);
                        else kit::Go(o, w, 1, 6);
                        left = true;
                    }
                }
            }
            if (left || o->action != 14) StopBrakkonPushSound(o);
            return;
        }
        case 15:
            if (c.O()) return;
            if (PlayerImmunityTimer(o) == 120) return;
            if (c.D()) return;
            if (kit::OnGround(o)) {
                kit::TakeTargetTilt(o, v);
                if (c.S()) w->motion.requested = 22;
                else {
                    o->action = 1;
                    SetPlayerRunMotion(w, o);
                }
            } else if (kit::Buttons(w).aPressed != 0) {
                EnterBrakkonJumpState(o, w);
            }
            return;
        case 16:
            if (c.O()) return;
            if (kit::MotionIs(w, 24) || kit::MotionIs(w, 123)) return;
            if (c.F()) return;
            if (w->motion.current != 25 && w->motion.current != 124) SetPlayerStandAction(o, w, v);
            return;
        case 17:
            if (c.O() || c.A() || c.D() || c.F() || c.J()) return;
            if (kit::StickCounts(o, w)) {
                kit::Go(o, w, 1, 6);
                return;
            }
            if (vxVectorLength(&PlayerVelocityOf(v)->velocity) < w->physics.actionSpeedThreshold ||
                w->surfaceUp.y > 0.98f) {
                kit::Go(o, w, 0, 1);
                w->holdTimer = 0;
            }
            return;
        case 18: c.OStar(); return;
        case 19:
            if (c.OStar() || c.F()) return;
            FinishBrakkonLift(o, w, v);
            return;
        case 20:
        case 26:
            if (c.OStar()) return;
            ReleaseBrakkonCarriedObject(o, w);
            if (!kit::MotionIs(w, 49) && !kit::MotionIs(w, 50) && !kit::MotionIs(w, 53)) SetPlayerStandAction(o, w, v);
            return;
        case 21:
            if (c.OCarry()) return;
            if (EndPlayerCarryState(o, w, v) != 0) return;
            if (c.F()) return;
            if (CountPlayerCarryCharge(w, o) != 0) {
                kit::Go(o, w, 35, 42);
                ClearPlayerSpeed(w, v);
                return;
            }
            if (c.A() || c.J()) return;
            if (GetPlayerStickInput(o, w, nullptr, nullptr) != 0) kit::Go(o, w, 25, 38);
            return;
        case 22:
        case 23:
            if (c.A()) return;
            if ((kit::Control(w).pressed & 0x602) == 0 && CheckPlayerPushWall(w, 0, o) != 0) return;
            c.J();
            return;
        case 25: {
            if (c.OCarry()) return;
            const bool left = EndPlayerCarryState(o, w, v) != 0 || c.A() || c.F() || c.J() || c.S();
            if (left) {
                kit::Clear(o, kPlayerFlagAutoRun);
                return;
            }
            if (IsStickAwayFromFacing(o, w) != 0 && Forward(w) >= w->physics.walkSpeed) {
                kit::Go(o, w, 27, 33);
                PlaySoundEffect(0x2002, 0, 0, 0);
                kit::Clear(o, kPlayerFlagAutoRun);
            }
            return;
        }
        case 27:
            if (c.OCarry() || c.F() || c.J()) return;
            if (Forward(w) <= 0.0f && IsStickAwayFromFacing(o, w) != 0) {
                kit::Go(o, w, 25, 34);
                TurnPlayerByStick(o, v, w);
                o->ang.y = PlayerVelocityOf(v)->target.y;
            } else if (!kit::MotionIs(w, 33)) {
                kit::Go(o, w, 21, 35);
            }
            return;
        case 28:
            if (c.OCarry() || c.A()) return;
            CarryLand(o, v, w);
            return;
        case 29:
            if (c.OCarry()) return;
            if (CarryLand(o, v, w)) return;
            if ((o->flags & kPlayerFlagNoControl) == 0 && CountPlayerJumpHold(w) != 0)
                w->localSpeed.y += 0.4f * w->physics.jumpLift;
            if (c.A()) return;
            if (Descending(v)) kit::Go(o, w, 28, 46);
            return;
        case 30:
        case 31:
            if (o->action == 30 && c.OCarry()) return;
            if (Descending(v)) kit::Go(o, w, 28, 46);
            return;
        case 32: {
            if (c.O() || c.A() || c.J() || c.F()) return;
            if (!PushHolds(o)) {
                DropPlayerCarriedObject(o, w);
                kit::Go(o, w, 1, 6);
                StopBrakkonPushSound(o);
                return;
            }
            const int32_t k = GetStickVsNormalClass(o, w);
            if (k == 0) {
                if (kit::Carrying(o)) kit::Go(o, w, 23, 44);
            } else if (k == 4) {
                SetPlayerPushWallAction(w, o, v);
            } else if (kit::Carrying(o)) {
                kit::Go(o, w, 32, 40);
            } else {
                kit::Go(o, w, 1, 6);
            }
            return;
        }
        case 33: {
            if (c.OStar()) return;
            if (!kit::OnGround(o)) {
                if (ReleaseBrakkonCarriedObject(o, w) == 0 && !kit::MotionIs(w, 51) && !kit::MotionIs(w, 52))
                    BrakkonFall(o, w, b);
                return;
            }
            if (IsStickAwayFromFacing(o, w) != 0 && Forward(w) > 0.0f) {
                kit::Go(o, w, 27, 33);
            } else if (CheckPlayerStop(o, w, v) != 0) {
                kit::TakeTargetTilt(o, v);
                const float s = vxVectorLength(&PlayerVelocityOf(v)->velocity);
                if (kit::Carrying(o)) w->motion.requested = s < 2.5f ? 35 : 48;
                else if (s < 1.0f) w->motion.requested = 1;
                else if (s < 2.5f) w->motion.requested = 16;
                else {
                    w->motion.requested = 17;
                    Vibrate(w->playerNumber, 0, 15, 6);
                }
            } else {
                kit::TakeTargetTilt(o, v);
                o->action = kit::Carrying(o) ? 25 : 1;
                SetPlayerRunMotion(w, o);
            }
            LandingSound(w);
            return;
        }
        case 34:
            if (c.OCarry() || c.F() || c.J()) return;
            if (IsAttachedObjectKind13(o, w) == 0) {
                SetPlayerStandAction(o, w, v);
                DropPlayerCarriedObject(o, w);
            } else if (GetPlayerStickInput(o, w, nullptr, nullptr) == 0) {
                kit::Go(o, w, 23, 44);
            }
            return;
        case 35:
            if (c.OCarry() || c.F() || c.J()) return;
            if (w->carriedObject != nullptr && w->carriedObject->objectWork != nullptr &&
                w->carriedObject->objectWork->kind == 10 && kit::Carrying(o)) {
                if (CountPlayerButtonHold(w, o) != 0) kit::Go(o, w, 21, 35);
            } else {
                SetPlayerStandAction(o, w, v);
                DropPlayerCarriedObject(o, w);
            }
            return;
        case 36:
        case 37: {
            if (c.O()) return;
            if (c.J()) {
                kit::Clear(o, kPlayerFlagAutoRun);
                return;
            }
            if ((o->flags & kPlayerFlagAutoRun) == 0) {
                BrakkonFall(o, w, b);
                ClearPlayerSpeed(w, v);
                return;
            }
            if (o->action == 36) {
                int32_t angle = 0;
                if (GetPlayerStickInput(o, w, &angle, nullptr) != 0) {
                    int32_t yaw = 0;
                    if (CameraCurrent >= 0 && CameraCurrent < kCameraCount && CameraStates[CameraCurrent] != nullptr)
                        yaw = CameraStates[CameraCurrent]->angleY;
                    const int16_t heading = int16_t(uint16_t(yaw + angle + 0x4000));
                    w->localSpeed.x = (heading >= -0x4000 && heading <= 0x4000) ? 0.375f : -0.375f;
                }
            }
            return;
        }
        case 38:
            if (c.O()) return;
            if (kit::StickFlicked(w) || (kit::Control(w).pressed & 0x306FE) != 0)
                b->actionTimer = int16_t(b->actionTimer - 20);
            if (b->actionTimer <= 0) SetPlayerStandAction(o, w, v);
            return;
        case 39:
        case 40:
            if (c.O()) return;
            if (CheckPlayerLedge(w, o) == 0) {
                BrakkonFall(o, w, b);
                return;
            }
            if (CheckPlayerLedgeHangInput(w, o) != 0) {
                b->actionTimer = 0;
                return;
            }
            if (o->action == 39) c.J();
            else if ((w->motion.flags & kMotionEndsNextStep) != 0) {
                MovePlayerOntoLedge(o, w);
                o->action = 0;
            }
            return;
        case 41:
            if (c.O() || c.F()) return;
            UpdatePlayerHangIdle(v, w, o);
            return;
        case 42:
        case 53:
            if (c.O()) return;
            if (kit::MotionEnded(w)) SetPlayerStandAction(o, w, v);
            return;
        case 43:
            if (c.O() || c.F() || c.J()) return;
            if (ApproachObjectAhead(w, o, v) == 0) SetPlayerStandAction(o, w, v);
            return;
        case 44:
            if (c.OStar()) return;
            PlaceBrakkonCarriedObject(o, w);
            if (!kit::MotionIs(w, 73)) SetPlayerStandAction(o, w, v);
            return;
        case 45:
        case 48:
            if (c.O()) return;
            if (kit::MotionEnded(w)) SetPlayerStandAction(o, w, v);
            else o->action = 53;
            return;
        case 46:
        case 47:
            if (c.O()) return;
            if (w->motion.current == 82 || w->motion.current == 83) o->action = 47;
            else SetPlayerStandAction(o, w, v);
            return;
        case 49:
            if (c.OStar() || c.F()) return;
            FinishBrakkonHeavyLift(o, w, v);
            return;
        case 50:
            if (c.O()) return;
            SetPlayerStandAction(o, w, v);
            return;
        case 51:
            if (c.O()) return;
            c.J();
            return;
        case 52: {
            if (c.O()) return;
            if (c.J()) {
                kit::Clear(o, kPlayerFlagAutoRun);
                return;
            }
            if (FrozenPlayersMask == 0 && (w->probes[0].aboveAttributes & 0x2002) != 0) {
                if (c.Ledge()) kit::Clear(o, kPlayerFlagAutoRun);
                return;
            }
            if (kit::OnGround(o)) {
                kit::TakeTargetTilt(o, v);
                if (c.S()) w->motion.requested = 17;
                else {
                    o->action = 1;
                    SetPlayerRunMotion(w, o);
                }
            } else {
                kit::Go(o, w, 10, 15);
            }
            kit::Clear(o, kPlayerFlagAutoRun);
            return;
        }
        case 54:
            if (o->nextAction == 15) {
                SetPlayerStandAction(o, w, v);
                kit::Clear(o, kPlayerFlagsActionClear);
            }
            return;
        case 58:
            if ((kit::Control(w).pressed & 0x4) != 0) kit::Go(o, w, 1, 6);
            return;
        default: return;
    }
}

// Request code 24: the bump.
void BumpRequest(ObjectWork* o, PlayerWork* w, bool carrying) {
    kit::Go(o, w, 16, (!carrying && w->actionArgument == 123) ? 123 : 24);
    if (!carrying && CurrentStage == 33) {
        // The forced voice: class 3 takes a stream over whatever it plays.
        if (w->kind == kBrakkonKindDigger) PlayVoice(3, 2116);
        else if (w->kind == kBrakkonKindBat) PlayVoice(3, 2203);
    } else {
        PlayBumpSound(o, w);
    }
    Vibrate(w->playerNumber, 0, 7, 3);
    CrashStar(w->playerNumber);
}

}  // namespace

int32_t IsBrakkonDeepWater(const ObjectWork*, const PlayerWork* w) {
    const GroundProbe& p = w->probes[0];
    return (p.aboveAttributes & 0x2) != 0 && std::fabs(p.aboveHeight - p.floorHeight) > 7.0f ? 1 : 0;
}

int32_t CheckBrakkonDive(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, BrakkonWork*) {
    if (CurrentStage == 90 || kit::Buttons(w).actionHeld != 0) return 0;
    if (o->action == 6 && kit::Buttons(w).aHeld != 0 && PlayerVelocityOf(v)->velocity.y > 0.0f) return 0;
    if ((w->probes[0].aboveAttributes & 0x2) == 0 || IsBrakkonDeepWater(o, w) == 0) return 0;
    const CollisionRecord* r = o->collision;
    const float centre = r != nullptr && r->shapes != nullptr ? r->shapes[0].centre.y : o->pos.y;
    if (!(w->probes[0].aboveHeight - centre > 4.0f) && kit::OnGround(o)) return 0;
    kit::Go(o, w, 79, 122);
    return 1;
}

int32_t CheckBrakkonStageBump(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, BrakkonWork*) {
    if (CurrentStage != 33) return 0;
    const int other = (w->playerNumber & 1) ^ 1;
    Task* otherTask = PlayerTasks[other];
    if (otherTask == nullptr || otherTask->objectWork == nullptr) return 0;
    const ObjectWork* p = otherTask->objectWork;
    if (p->action == 15 || p->action == 57 || (p->flags & kPlayerFlagDamaged) != 0) return 0;
    Task* self = PlayerTasks[w->playerNumber & 7];
    if (self == nullptr) return 0;
    CollisionResetHitIterator();
    if (CollisionNextPlayerHitTask(self) == nullptr) return 0;
    kit::Go(o, w, 6, 23);
    kit::Clear(o, kPlayerFlagAttacking);
    const VxVector& u = PlayerVelocityOf(v)->velocity;
    const float h = std::sqrt(u.x * u.x + u.z * u.z);
    if (h != 0.0f) SetPlayerAnglesToVector(w->playerNumber, u.x / h, 0.0f, u.z / h);
    SetPlayerSpeed(w->playerNumber, -3.0f, 2.8f, 0.0f);
    if (BrakkonHitEffectHook != nullptr) {
        const VxVector& at = w->draw.nodes[1];  // body point 1
        BrakkonHitEffectHook(at.x, at.y, at.z, 11.0f, 4, 8.0f);
    }
    return 1;
}

void EnterBrakkonJumpState(ObjectWork* o, PlayerWork* w) {
    const uint8_t from = o->action;
    const bool deep = IsBrakkonDeepWater(o, w) != 0;
    if (from == 10 || from == 15) {
        w->motion.requested = 68;
    } else if (from == 59) {
        w->motion.requested = 108;
    } else {
        w->localSpeed.y = w->physics.jumpSpeed;
        w->motion.requested = 65;
        if (!deep) {
            const int32_t sound = w->kind == kBrakkonKindDigger      ? 0x3000
                                  : w->kind == kBrakkonKindBat       ? 0x3011
                                  : w->kind == kBrakkonKindDiggerAlt ? 0x3020
                                                                     : -1;
            if (sound >= 0) PlaySoundEffectAt(&o->pos, sound, 0, 0, 0);
        }
    }
    if (from != 59) {
        if (deep) PlaySoundEffectOnceAt(&o->pos, 0x7003, 0, 0, 60);
        else PlaySoundEffect(w->kind == kBrakkonKindBatAlt ? 0x2017 : w->characterId == 4 ? 0x2000 : 0x2001, 0, 0, 0);
    }
    kit::Clear(o, 0x2502);
    kit::Set(o, kPlayerFlagAttacking);
    o->action = 6;
    w->jumpHold = 0;
}

int32_t CheckBrakkonJump(ObjectWork* o, PlayerWork* w) {
    if (kit::Buttons(w).aPressed == 0 || (o->flags & kPlayerFlagNoControl) != 0) return 0;
    if (kit::Carrying(o)) {
        if ((GetPlayerContactObjectFlags(w, o) & 0x200) != 0) {
            o->action = 29;
            w->localSpeed.x = w->physics.topSpeedBand;
            w->motion.requested = 45;
            kit::Clear(o, 0x2);
            w->jumpHold = 0;
            if (IsBrakkonDeepWater(o, w) != 0) {
                PlaySoundEffectOnceAt(&o->pos, 0x7003, 0, 0, 60);
            } else {
                PlaySoundEffect(w->kind == kBrakkonKindBatAlt ? 0x2017
                                : w->characterId == 4         ? 0x2000
                                                              : 0x2001,
                                0, 0, 0);
                const int32_t sound = w->kind == kBrakkonKindDigger      ? 0x3000
                                      : w->kind == kBrakkonKindBat       ? 0x3011
                                      : w->kind == kBrakkonKindDiggerAlt ? 0x3020
                                                                         : -1;
                if (sound >= 0) PlaySoundEffectAt(&o->pos, sound, 0, 0, 0);
            }
            return 1;
        }
        DropPlayerCarriedObject(o, w);
    }
    EnterBrakkonJumpState(o, w);
    return 1;
}

int32_t ApplyBrakkonObjectRequest(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, BrakkonWork* b) {
    if ((o->flags & kPlayerFlagActionRequest) == 0) return 0;
    switch (o->nextAction) {
        case 1:
            kit::Go(o, w, 2, 8);
            w->pathDistance = 0.0f;
            kit::Clear(o, kPlayerFlagsBallPose);
            kit::Set(o, kPlayerFlagAutoRun);
            break;
        case 4:
            kit::Go(o, w, 7, 13);
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 5:
            kit::Go(o, w, 10, 74);
            kit::Clear(o, kPlayerFlagsActionClear);
            b->actionTimer = 0;
            break;
        case 6:
            kit::Go(o, w, 8, 13);
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 8:
            kit::Go(o, w, 10, 23);
            kit::Clear(o, kPlayerFlagsActionClear);
            b->actionTimer = 0;
            break;
        case 9: {
            int32_t motion = w->actionArgument;
            if (motion == 86 && StageMotion86Gate == 0) motion = 0;
            kit::Go(o, w, 18, int16_t(motion));
            ClearPlayerSpeed(w, v);
            kit::Clear(o, kPlayerFlagsActionClear);
            w->objectUnder = nullptr;
            break;
        }
        case 10:
            kit::Go(o, w, 18, 11);
            o->ang.x = 0;
            o->ang.z = 0;
            ClearPlayerSpeed(w, v);
            kit::Set(o, kPlayerFlagsBallPose);
            kit::Clear(o, kPlayerFlagAutoRun);
            w->motionSpeed = 2.0f;
            w->objectUnder = nullptr;
            break;
        case 15:
            SetPlayerStandAction(o, w, v);
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 16:
            kit::Go(o, w, 6, 66);
            kit::Set(o, kPlayerFlagsBallPose);
            w->jumpHold = int16_t(w->physics.jumpHoldFrames);
            break;
        case 17:
            if (o->action == 1 || Forward(w) > w->physics.jogSpeed) {
                w->pathDistance = 0.0f;
                kit::Clear(o, kPlayerFlagsBallPose);
                kit::Set(o, kPlayerFlagAutoRun);
            }
            return 0;
        case 20:
            kit::Go(o, w, 51, int16_t(w->actionArgument));
            ClearPlayerSpeed(w, v);
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 22:
        case 23:
            kit::Go(o, w, 38, 55);
            b->actionTimer = 180;
            ClearPlayerSpeed(w, v);
            kit::Clear(o, kPlayerFlagsActionClear);
            BrakkonActionVoice(w, o->nextAction == 22 ? 1296 : 1298);
            break;
        case 24:
            BumpRequest(o, w, false);
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 25:
            kit::Go(o, w, 53, 56);
            w->underwaterCounter = 0;
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 26: {
            Task* offered = w->attachedObject;
            kit::Go(o, w, 21, 35);
            if (offered != nullptr) {
                w->carriedObject = offered;
                w->attachedObject = nullptr;
                if (offered->objectWork != nullptr) offered->objectWork->flags |= 0x8000;
            }
            kit::Clear(o, 0x2508);
            kit::Set(o, kPlayerFlagCarrying);
            break;
        }
        case 27:
            kit::Go(o, w, 55, 57);
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 33:
            kit::Go(o, w, 53, int16_t(w->actionArgument));
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 35:
            kit::Go(o, w, 52, 23);
            kit::Clear(o, kPlayerFlagsBallPose);
            kit::Set(o, kPlayerFlagAutoRun);
            break;
        case 36:
            kit::Clear(o, 0x003C);
            w->status = uint16_t(w->status & ~kPlayerStatusRestartClear);
            SetPlayerStandAction(o, w, v);
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 37:
            kit::Go(o, w, 57, 59);
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        default: return 0;
    }
    return 1;
}

int32_t ApplyBrakkonCarryRequest(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, BrakkonWork* b) {
    if ((o->flags & kPlayerFlagActionRequest) == 0) return 0;
    const uint8_t code = o->nextAction;
    switch (code) {
        case 4: kit::Go(o, w, 30, 45); break;
        case 6: kit::Go(o, w, 31, 45); break;
        case 8: kit::Go(o, w, 28, 47); break;
        case 15: kit::Go(o, w, 21, 35); break;
        case 17:
            if (o->action == 25 || Forward(w) > w->physics.jogSpeed) {
                w->pathDistance = 0.0f;
                kit::Set(o, kPlayerFlagAutoRun);
            }
            return 0;
        case 25: w->underwaterCounter = 0; return 1;
        case 26: {
            // As without a carried object, clearing only flags 0x2008.
            const uint16_t keep = uint16_t(o->flags & kPlayerFlagsBallPose);
            ApplyBrakkonObjectRequest(o, v, w, b);
            o->flags = uint16_t(o->flags | keep);
            return 1;
        }
        case 1:
            DropPlayerCarriedObject(o, w);
            kit::Go(o, w, 2, 8);
            w->pathDistance = 0.0f;
            kit::Set(o, kPlayerFlagAutoRun);
            return 1;
        case 24:
            DropPlayerCarriedObject(o, w);
            BumpRequest(o, w, true);
            kit::Clear(o, kPlayerFlagAutoRun);
            return 1;
        case 22:
        case 23:
        case 27:
        case 37: {
            DropPlayerCarriedObject(o, w);
            const uint16_t keep = uint16_t(o->flags & kPlayerFlagsBallPose);
            ApplyBrakkonObjectRequest(o, v, w, b);
            o->flags = uint16_t(o->flags | keep);
            return 1;
        }
        case 9:
        case 10:
        case 16:
        case 20:
        case 33:
        case 36: DropPlayerCarriedObject(o, w); return ApplyBrakkonObjectRequest(o, v, w, b);
        default: return 0;  // 5 and 35 among them: not while carrying
    }
    kit::Clear(o, kPlayerFlagAutoRun);
    return 1;
}

void StepBrakkonBarHang(ObjectWork* o, PlayerWork* w) {
    VxVector down{0.0f, w->physics.bodyHeight, 0.0f};
    VectorToObjectWorld(&down, o);
    o->pos.x -= down.x;
    o->pos.y -= down.y;
    o->pos.z -= down.z;
    float& f = w->motion.frame;
    const float speed = w->localSpeed.x;
    const bool stick = kit::StickCounts(o, w);
    auto stop = [&](bool askStick) {
        if (askStick && stick) return;
        o->action = 36;
        w->localSpeed.x = 0.0f;
    };
    if (speed != 0.0f && w->stickAcceleration == 0.0f) {
        if (f == 16.0f || f == 30.0f) stop(false);
        return;
    }
    if (speed > 0.0f) {
        const float was = f;
        f += 2.0f;
        if (was >= 0.0f && was < 16.0f) {
            if (f == 16.0f) stop(true);
        } else {
            if (f >= 32.0f) f = 0.0f;
            if (f == 30.0f) stop(true);
        }
    } else if (speed < 0.0f) {
        const float was = f;
        f -= 2.0f;
        if (was > 16.0f && was <= 32.0f) {
            if (f == 16.0f) stop(true);
        } else {
            if (f < 0.0f) f = 30.0f;
            if (f == 30.0f) stop(true);
        }
    }
}

int32_t FinishBrakkonLift(ObjectWork* o, PlayerWork* w, PlayerVelocityWork* v) {
    return UpdateCarryLift(o, v, w, CarryStyle(w));
}

int32_t FinishBrakkonHeavyLift(ObjectWork* o, PlayerWork* w, PlayerVelocityWork* v) {
    return UpdateCarryPickUp(o, v, w, CarryStyle(w));
}

int32_t ReleaseBrakkonCarriedObject(ObjectWork* o, PlayerWork* w) { return UpdateCarryThrow(o, w, CarryStyle(w)); }

int32_t PlaceBrakkonCarriedObject(ObjectWork* o, PlayerWork* w) {
    return UpdateCarryRideThrow(PlayerTasks[w->playerNumber & 7], o, w, CarryStyle(w));
}

int32_t RunBrakkonActionCase(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, BrakkonWork* b) {
    const uint8_t action = o->action;
    if (action >= 88) return 0;
    if (action == 59 || action == 60) {
        RunBrakkonGlideCase(o, v, w, b);
        return 1;
    }
    if (action == 69 || action == 70) {
        RunBrakkonClimbCase(o, v, w, b);
        return 1;
    }
    if (action <= 58) {
        BrakkonChecks c{o, v, w, b};
        RunCommonCase(c);
        return 1;
    }
    if ((action >= 79 && action <= 81) || action == 86 || action == 87) return RunBrakkonWaterCase(o, v, w, b);
    if (action >= 61 && action <= 68) return RunBrakkonDigCase(o, v, w, b);
    if (action >= 71 && action <= 78) return RunBrakkonAttackCase(o, v, w, b);
    return 0;
}
