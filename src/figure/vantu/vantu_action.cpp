// The hero family's action state machine: the frame prologue (hurt, offers
// for the action button), the requests objects send, the action button, the
// jump, the landing rule and one case per action. The first check of a case
// that changes the action ends the frame's decision.
#include <cmath>

#include "src/sound/adx.h"
#include "src/figure/character_effects.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/vantu/vantu_attack.h"
#include "src/figure/vantu/vantu_support.h"
#include "src/figure/vantu/vantu_trick.h"
#include "src/kernel/game_flow.h"
#include "src/land/pathctrl.h"
#include "src/player/player_action_kit.h"
#include "src/player/player_actions.h"
#include "src/player/player_input.h"
#include "src/player/player_physics.h"
#include "src/player/player_powerup.h"
#include "src/player/player_service.h"
#include "port/vx_motion.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"

namespace {

namespace kit = player_kit;

void PlayKindSound(VantuSound use, const PlayerWork* w) {
    const int32_t id = VantuSoundFor(use, w->kind);
    if (id >= 0) PlaySoundEffect(id, 0, 0, 0);
}
void VantuKindSoundAt(VantuSound use, const PlayerWork* w, const ObjectWork* o) {
    if (CurrentStage == 31) return;
    const int32_t id = VantuSoundFor(use, w->kind);
    if (id >= 0) PlaySoundEffectAt(&o->pos, id, 0, 0, 0);
}
void VantuActionVoice(const PlayerWork* w, int32_t hero, int32_t rival, int32_t sprinter) {
    int32_t v = -1;
    switch (w->kind) {
        case kVantuKindHero: v = hero; break;
        case kVantuKindRival: v = rival; break;
        case kVantuKindSprinter: v = sprinter; break;
        default: break;  // the robot double has no voices
    }
    if (v >= 0) PlayVoice(2, v);
}

float ForwardSpeed(const PlayerWork* w) { return w->localSpeed.x; }
float Speed(const PlayerWork* w) { return vxVectorLength(&w->localSpeed); }
bool Falling(const ObjectWork*, PlayerVelocityWork* v) {
    const PlayerVelocity* pv = PlayerVelocityOf(v);
    const VxVector& g = Gravity.direction;
    return pv->velocity.x * g.x + pv->velocity.y * g.y + pv->velocity.z * g.z > 0.0f;
}
// The frame count of the motion the current row plays (0 without one).
float CurrentMotionLength(const PlayerWork* w) {
    const PlayerMotionControl& m = w->motion;
    if (m.rows == nullptr || m.current < 0) return 0.0f;
    const int16_t slot = m.rows[m.current].motionSlot;
    if (slot < 0 || slot >= kCharacterMotionCount || CharacterMotionTable[slot].motion == nullptr) return 0.0f;
    return float(CharacterMotionTable[slot].motion->frameCount);
}

// The landing stop rule of the stand and the slide: the stick moves a
// player who is in control into a run.
bool SlideRule(ObjectWork* o, PlayerWork* w) {
    if ((o->flags & kPlayerFlagNoControl) != 0 || kit::StickMagnitude(w) == 0.0f) return false;
    if ((o->flags & kPlayerFlagAutoRun) == 0 && w->noControlTimer != 0) return false;
    kit::Go(o, w, 1, 6);
    return true;
}

// The landing rule of the air actions; true when the player landed.
bool Landing(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    if (!kit::OnGround(o)) return false;
    PlayKindSound(VantuSound::Landing, w);
    if (IsStickAwayFromFacing(o, w) != 0 && ForwardSpeed(w) > 0.0f) {
        kit::Go(o, w, 12, 18);
        w->motion.next = 0;
        kit::Clear(o, kPlayerFlagsBallPose);
        return true;
    }
    const PlayerVelocity* pv = PlayerVelocityOf(v);
    o->ang.x = pv->target.x;
    o->ang.z = pv->target.z;
    if (CheckPlayerStop(o, w, v) != 0) {
        const float s = vxVectorLength(&pv->velocity);
        if (s < 1.0f) w->motion.requested = 1;
        else if (s < 2.5f) w->motion.requested = 16;
        else {
            w->motion.requested = 17;
            Vibrate(w->playerNumber, 0, 0, 6);
        }
    } else {
        o->action = 1;
        SetPlayerRunMotion(w, o);
    }
    if (kit::Buttons(w).actionHeld != 0 && (o->flags & kPlayerFlagCharged) == 0) vantu->attackHold = 1;
    kit::Clear(o, kPlayerFlagsBallPose);
    return true;
}

// The jump hold: while held (up to word 0 steps), the upward speed grows.
void JumpHold(PlayerWork* w, float share) {
    if (CountPlayerJumpHold(w) != 0) w->localSpeed.y += share * w->physics.jumpLift;
}

// The landing of the carrying air actions (28, 29, 33); `runAction` is the
// action of a landing run.
bool CarryLanding(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, uint8_t runAction) {
    if (!kit::OnGround(o)) return false;
    PlayKindSound(VantuSound::Landing, w);
    if (IsStickAwayFromFacing(o, w) != 0 && ForwardSpeed(w) > 0.0f) {
        kit::Go(o, w, 27, 33);
        return true;
    }
    if (CheckPlayerStop(o, w, v) != 0) {
        if (vxVectorLength(&PlayerVelocityOf(v)->velocity) < 2.5f) w->motion.requested = 35;
        else {
            w->motion.requested = 48;
            Vibrate(w->playerNumber, 0, 0, 6);
        }
    } else {
        o->action = runAction;
        SetPlayerRunMotion(w, o);
    }
    return true;
}

// Ground slide into a stand when the slope flattens or the speed drops.
float GroundUpY(const PlayerWork* w) { return w->surfaceUp.y; }

// The checks that reset the attack-button hold when they fire in actions 0,
// 1, 12 and 17.
struct VantuChecks {
    ObjectWork* o;
    PlayerVelocityWork* v;
    PlayerWork* w;
    VantuWork* vantu;
    bool resets;
    bool Fired(int32_t r) {
        if (r != 0 && resets) vantu->attackHold = 0;
        return r != 0;
    }
    bool R() { return Fired(ApplyVantuActionRequest(vantu, o, v, w)); }
    bool RStar() {
        return (o->flags & kPlayerFlagCarrying) != 0 ? Fired(ApplyVantuCarryActionRequest(v, w, vantu, o)) : R();
    }
    bool B() { return Fired(CheckVantuActionButton(o, v, w, vantu)); }
    bool F() { return Fired(CheckPlayerFall(o, v, w)); }
    bool J() { return Fired(CheckVantuJump(o, w, vantu)); }
    bool A() { return Fired(CheckVantuAttackButton(o, v, w, vantu)); }
    bool M() { return w->kind == kVantuKindDouble && Fired(CheckVantuJetBoost(o, v, w, vantu)); }
    bool S() { return CheckPlayerStop(o, w, v) != 0; }
    bool G() {
        if (CanPlayerGrabLedge(w, o, v) == 0) return false;
        StartPlayerLedgeHang(w, v, o);
        return true;
    }
};

void StandAndDrop(ObjectWork* o, PlayerWork* w, PlayerVelocityWork* v) { DropCarriedObjectAndStand(o, w, v); }

void RunCase(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    const uint8_t action = o->action;
    VantuChecks c{o, v, w, vantu, action == 0 || action == 1 || action == 12 || action == 17};
    switch (action) {
        case 0:
            if (c.R() || c.B() || c.F() || c.J() || c.A() || c.M()) return;
            if (SlideRule(o, w)) return;
            if (GroundUpY(w) < 0.77f && Speed(w) > w->physics.actionSpeedThreshold) {
                o->action = 17;
                w->motion.requested = TurnPlayerDownSlope(w, o, v) < 0.0f ? 29 : 28;
            }
            return;
        case 1:
            if (c.R() || c.B() || c.F() || c.J() || c.A() || c.M() || c.S()) return;
            if ((o->flags & kPlayerFlagDamaged) != 0 && GetStickVsNormalClass(o, w) == 4) {
                SetPlayerPushWallAction(w, o, v);
                return;
            }
            if (IsStickAwayFromFacing(o, w) != 0 && ForwardSpeed(w) >= w->physics.walkSpeed) {
                kit::Go(o, w, 12, 18);
                w->motion.next = 0;
                PlayKindSound(VantuSound::Skid, w);
                kit::Clear(o, kPlayerFlagAutoRun);
            }
            return;
        case 2: {
            kit::Clear(o, kPlayerFlagsBallPose);
            bool left = c.R() || c.B() || c.F() || c.J();
            if (!left && ForwardSpeed(w) < w->physics.walkSpeed) {
                kit::Go(o, w, 1, 6);
                left = true;
            }
            if (!left) left = c.S();
            if (left) kit::Clear(o, kPlayerFlagAutoRun);
            return;
        }
        case 3:
        case 4:
        case 13:
        case 59:
        case 60:
        case 61:
        case 62:
        case 63:
        case 64:
        case 65:
        case 66:
        case 67:
        case 68:
        case 69:
        case 70:
        case 87:
            // The attacks (vantu_attack.cpp).
            RunVantuAttackCase(o, v, w, vantu);
            return;
        case 5:
            if (c.R()) return;
            if (c.F() || ForwardSpeed(w) < 1.85f) {
                w->motion.requested = 11;
                w->motionSpeed = 5.0f;
                o->ang.x = 0;
                o->ang.z = 0;
                kit::Clear(o, kPlayerFlagAutoRun);
                kit::Set(o, kPlayerFlagsBallPose);
            }
            return;
        case 6:
            if (c.R() || c.B() || c.M()) return;
            if (Landing(o, v, w, vantu)) return;
            if (c.Fired(CheckVantuSecondJump(o, v, w, vantu))) return;
            if (c.Fired(CheckVantuBounce(o, v, w, vantu))) return;
            JumpHold(w, 0.8f);
            if (w->localSpeed.y <= 0.0f) {
                if (kit::MotionIs(w, 65)) w->motion.requested = 67;
                else if (kit::MotionIs(w, 66) && w->motion.frame > 0.8f * CurrentMotionLength(w))
                    w->motion.requested = 67;
            }
            c.G();
            return;
        case 7:
            if (c.R() || c.B() || c.M()) return;
            if (Falling(o, v)) kit::Go(o, w, 10, 14);
            return;
        case 8:
            if (c.R() || c.B()) return;
            if (Falling(o, v)) kit::Go(o, w, 10, 14);
            return;
        case 9:
            if (c.R() || c.B() || c.M()) return;
            Landing(o, v, w, vantu);
            return;
        case 10:
            if (c.R() || c.B() || c.M()) return;
            if (Landing(o, v, w, vantu)) return;
            c.G();
            return;
        case 11: {
            if (c.R() || c.B()) return;
            const int16_t before = w->holdTimer;
            ++w->holdTimer;
            const ActionButtonBytes& b = kit::Buttons(w);
            if (before > 180 || kit::StickFlicked(w) || b.aPressed != 0 || b.actionPressed != 0) {
                if (kit::OnGround(o)) {
                    const PlayerVelocity* pv = PlayerVelocityOf(v);
                    o->ang.x = pv->target.x;
                    o->ang.z = pv->target.z;
                    SetPlayerStandAction(o, w, v);
                } else {
                    kit::Go(o, w, 10, 15);
                }
            }
            return;
        }
        case 12:
            if (c.R() || c.B() || c.F() || c.J() || c.A()) return;
            if (ForwardSpeed(w) <= 0.0f && IsStickAwayFromFacing(o, w) != 0) {
                kit::Go(o, w, 1, 27);
                TurnPlayerByStick(o, v, w);
                o->ang.y = PlayerVelocityOf(v)->target.y;
            } else if (!kit::MotionIs(w, 18)) {
                SetPlayerStandAction(o, w, v);
            }
            return;
        case 14: {
            const bool fired = c.R() || c.B() || c.A() || c.J() || c.F() || c.S();
            bool left = fired;
            if (!fired) {
                if ((GetPlayerContactObjectFlags(w, o) & 0x400) == 0 && (o->flags & kPlayerFlagCarrying) != 0)
                    DropPlayerCarriedObject(o, w);
                if (GetStickVsNormalClass(o, w) == 3) {
                    kit::Go(o, w, 1, 6);
                    left = true;
                } else if ((o->flags & kPlayerFlagCarrying) != 0) {
                    kit::Go(o, w, 32, 40);
                    left = true;
                }
            }
            if (left) StopSoundEffect(uint32_t(reinterpret_cast<uintptr_t>(o)), 15);
            return;
        }
        case 15: {
            if (c.R()) return;
            const int16_t timer = PlayerImmunityTimer(o);
            if (!kit::MotionIs(w, 21) && !kit::MotionIs(w, 22)) {
                if (c.S()) SetPlayerStandAction(o, w, v);
                else {
                    o->action = 1;
                    SetPlayerRunMotion(w, o);
                }
                return;
            }
            if (timer <= 0) {
                if (kit::OnGround(o)) {
                    o->action = 1;
                    SetPlayerRunMotion(w, o);
                } else kit::Go(o, w, 10, 15);
                return;
            }
            if (timer < 61 && HasUsableStick(o, w)) {
                if (c.J()) return;
                if (kit::OnGround(o)) {
                    o->action = 1;
                    SetPlayerRunMotion(w, o);
                    return;
                }
            }
            if (timer != 120 && kit::OnGround(o)) w->motion.requested = 22;
            return;
        }
        case 16:
            if (c.R()) return;
            if (kit::MotionIs(w, 24)) return;
            if (c.F()) return;
            if (!kit::MotionIs(w, 25)) SetPlayerStandAction(o, w, v);
            return;
        case 17:
            if (c.R() || c.B() || c.M() || c.F() || c.J() || c.A()) return;
            if (SlideRule(o, w)) return;
            if (Speed(w) <= w->physics.actionSpeedThreshold || GroundUpY(w) >= 0.77f) {
                kit::Go(o, w, 0, 1);
                w->holdTimer = 0;
            }
            return;
        case 18: c.RStar(); return;
        case 19:
            if (c.RStar() || c.F()) return;
            UpdateVantuLift(o, v, w, vantu);
            return;
        case 20:
        case 26:
            if (c.RStar()) return;
            UpdateVantuThrow(o, v, w, vantu);
            if (!kit::MotionIs(w, 49) && !kit::MotionIs(w, 50) && !kit::MotionIs(w, 53)) SetPlayerStandAction(o, w, v);
            return;
        case 21:
            if (c.RStar()) return;
            if (EndPlayerCarryState(o, w, v) != 0) return;
            if (c.F()) return;
            if (CountPlayerCarryCharge(w, o) != 0) {
                kit::Go(o, w, 35, 42);
                w->localSpeed = {0.0f, 0.0f, 0.0f};
                PlayerVelocityOf(v)->velocity = {0.0f, 0.0f, 0.0f};
                return;
            }
            if (c.B() || c.J()) return;
            if (HasUsableStick(o, w)) kit::Go(o, w, 25, 38);
            return;
        case 22:
        case 23:
            if (c.B()) return;
            if ((kit::Control(w).pressed & 0x602) == 0 && CheckPlayerPushWall(w, 0, o) != 0) return;
            c.J();
            return;
        case 25:
            if (c.RStar()) return;
            if (EndPlayerCarryState(o, w, v) != 0) return;
            if (c.B() || c.F() || c.J() || c.S()) return;
            if (IsStickAwayFromFacing(o, w) != 0 && ForwardSpeed(w) >= w->physics.walkSpeed) {
                kit::Go(o, w, 27, 33);
                PlayKindSound(VantuSound::Skid, w);
            }
            return;
        case 27:
            if (c.RStar() || c.F() || c.J()) return;
            if (ForwardSpeed(w) <= 0.0f && IsStickAwayFromFacing(o, w) != 0) {
                kit::Go(o, w, 25, 34);
                TurnPlayerByStick(o, v, w);
            } else if (kit::MotionEnded(w) || !kit::MotionIs(w, 33)) {
                kit::Go(o, w, 21, 35);
            }
            return;
        case 28:
            if (c.RStar() || c.B()) return;
            CarryLanding(o, v, w, 25);
            return;
        case 29:
            if (c.RStar()) return;
            if (CarryLanding(o, v, w, 25)) return;
            JumpHold(w, 0.4f);
            if (EndPlayerCarryState(o, w, v) != 0 || c.B()) return;
            if (Falling(o, v)) kit::Go(o, w, 28, 46);
            return;
        case 30:
        case 31:
            if (Falling(o, v)) kit::Go(o, w, 28, 46);
            return;
        case 32:
            if (c.R() || c.B() || c.J() || c.F()) return;
            if ((GetPlayerContactObjectFlags(w, o) & 0x400) == 0 && (o->flags & kPlayerFlagCarrying) != 0)
                DropPlayerCarriedObject(o, w);
            if (GetStickVsNormalClass(o, w) == 3) {
                kit::Go(o, w, 1, 6);
                StopSoundEffect(uint32_t(reinterpret_cast<uintptr_t>(o)), 15);
            }
            return;
        case 33:
            if (c.RStar()) return;
            if (CarryLanding(o, v, w, (o->flags & kPlayerFlagCarrying) != 0 ? 25 : 1)) return;
            UpdateVantuThrow(o, v, w, vantu);
            if (!kit::MotionIs(w, 51) && !kit::MotionIs(w, 52)) kit::Go(o, w, 10, 15);
            return;
        case 34:
            if (c.RStar() || c.F() || c.J()) return;
            if (IsAttachedObjectKind13(o, w) == 0) {
                StandAndDrop(o, w, v);
                return;
            }
            if (CountPlayerButtonHold(w, o) != 0) kit::Go(o, w, 23, 44);
            return;
        case 35:
            if (c.RStar() || c.F() || c.J()) return;
            if (IsPlayerHoldingKind10Object(o, w) != 0) {
                if (CountPlayerButtonHold(w, o) != 0) kit::Go(o, w, 21, 35);
            } else {
                StandAndDrop(o, w, v);
            }
            return;
        case 38:
            if (c.R() || c.B()) return;
            if (kit::StickFlicked(w) || (kit::Control(w).pressed & 0x306FE) != 0)
                vantu->actionTimer = int16_t(vantu->actionTimer - 20);
            if (vantu->actionTimer <= 0) SetPlayerStandAction(o, w, v);
            return;
        case 39:
            if (c.R()) return;
            if (CheckPlayerLedge(w, o) == 0) {
                kit::Go(o, w, 10, 15);
                return;
            }
            CheckPlayerLedgeHangInput(w, o);
            return;
        case 40:
            if (c.R()) return;
            if (CheckPlayerLedge(w, o) == 0) {
                kit::Go(o, w, 10, 15);
                return;
            }
            if (CheckPlayerLedgeHangInput(w, o) != 0) return;
            if (kit::MotionEnded(w)) {
                MovePlayerOntoLedge(o, w);
                o->action = 0;
            }
            return;
        case 41:
            if (c.R() || c.F()) return;
            UpdatePlayerHangIdle(v, w, o);
            return;
        case 42:
        case 53:
            if (c.R()) return;
            if (kit::MotionEnded(w)) SetPlayerStandAction(o, w, v);
            return;
        case 43:
            if (c.R() || c.F() || c.J()) return;
            if (ApproachObjectAhead(w, o, v) != 0) SetPlayerStandAction(o, w, v);
            return;
        case 44:
            if (c.RStar()) return;
            UpdateVantuRideThrow(o, v, w, vantu);
            if (!kit::MotionIs(w, 73)) SetPlayerStandAction(o, w, v);
            return;
        case 45:
        case 48:
            if (c.R()) return;
            if (kit::MotionEnded(w)) SetPlayerStandAction(o, w, v);
            else o->action = 53;
            return;
        case 46:
        case 47:
            if (c.R()) return;
            if (!kit::MotionIs(w, 82) && !kit::MotionIs(w, 83)) SetPlayerStandAction(o, w, v);
            else o->action = 47;
            return;
        case 49:
            if (c.RStar() || c.F()) return;
            UpdateVantuPickUp(o, v, w, vantu);
            return;
        case 50:
            if (c.R()) return;
            SetPlayerStandAction(o, w, v);
            return;
        case 51:
            if (c.R()) return;
            c.J();
            return;
        case 52: {
            if (c.R() || c.J()) return;
            bool left = false;
            const uint32_t attributes = w->probes[0].previousAboveAttributes;
            if (FrozenPlayersMask == 0 && (attributes & 0x2002) != 0) {
                left = c.G();
            } else if (kit::OnGround(o)) {
                if (c.S()) w->motion.requested = 17;
                else {
                    o->action = 1;
                    SetPlayerRunMotion(w, o);
                }
                left = true;
            } else {
                kit::Go(o, w, 10, 15);
                left = true;
            }
            if (left) kit::Clear(o, kPlayerFlagAutoRun);
            return;
        }
        case 54:
            if (o->nextAction == 15 && (o->flags & kPlayerFlagActionRequest) != 0) {
                SetPlayerStandAction(o, w, v);
                kit::Clear(o, kPlayerFlagsActionClear);
            }
            return;
        case 56:
            if (c.R()) return;
            if (!kit::MotionIs(w, 199) && w->motion.current != 199 && c.J()) {
                w->jumpHold = int16_t(w->physics.jumpHoldFrames);
                w->localSpeed.y *= 0.8f;
                if (vantu->actionTimer > 100) w->localSpeed.y *= 0.5f;
                else w->localSpeed.y *= 1.0f - 0.005f * float(vantu->actionTimer);
            }
            ++vantu->actionTimer;
            return;
        case 58:
            if ((kit::Control(w).pressed & 0x4) != 0) {
                kit::Go(o, w, 1, 6);
                kit::Clear(o, kPlayerFlagsActionClear);
            }
            return;
        case 74:
            if (c.R()) return;
            if (++vantu->actionTimer > 21) SetPlayerStandAction(o, w, v);
            return;
        case 83: c.R(); return;
        case 24:
        case 36:
        case 37:
        case 55:
        case 57:
        case 84:
        case 85:
        case 86: return;
        case 71:
        case 72:
        case 73:
        case 75:
        case 76:
        case 77:
        case 78:
        case 79:
        case 80:
        case 81:
        case 82: RunVantuTrickAction(o, v, w, vantu); return;
        default:
            // The attacks, rails, boards and trick jumps.
            RunVantuAttackAction(o, v, w, vantu);
            return;
    }
}

}  // namespace

int32_t ApplyVantuLandingRule(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    return Landing(o, v, w, vantu) ? 1 : 0;
}

int32_t VantuSoundFor(VantuSound use, int32_t kind) {
    const int column = kind == kVantuKindHero       ? 0
                       : kind == kVantuKindRival    ? 1
                       : kind == kVantuKindSprinter ? 2
                       : kind == kVantuKindDouble   ? 3
                                                    : -1;
    if (column < 0) return -1;
    static const int32_t kSounds[6][4] = {
        {8193, 8192, 8212, 8215},   // jump
        {8195, 8195, 8214, 8218},   // landing
        {8194, 8194, 8213, 8216},   // skid
        {12299, 12317, -1, -1},     // hurt
        {12300, 12318, -1, -1},     // wall crash
        {12288, 12306, 12321, -1},  // jump while carrying, ground attack
    };
    return kSounds[int(use)][column];
}

bool VantuLandingRule(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    return Landing(o, v, w, vantu);
}

int32_t CheckVantuJump(ObjectWork* o, PlayerWork* w, VantuWork* vantu) {
    if (kit::Buttons(w).aPressed == 0 || (o->flags & kPlayerFlagNoControl) != 0) return 0;
    if ((o->flags & kPlayerFlagCarrying) != 0) {
        Task* carried = w->carriedObject;
        const ObjectWork* held = carried != nullptr ? carried->objectWork : nullptr;
        if (held != nullptr && (GetCarryObjectClass(held, w, o) & 0x200) != 0) {
            kit::Go(o, w, 29, 45);
            w->localSpeed.y = w->physics.jumpSpeed;
            kit::Clear(o, 0x2);
            w->jumpHold = 0;
            PlayKindSound(VantuSound::Jump, w);
            VantuKindSoundAt(VantuSound::CarryJump, w, o);
            return 1;
        }
        DropPlayerCarriedObject(o, w);
    }
    Task* under = w->objectUnder;
    if ((o->flags & kPlayerFlagRotatedBody) == 0 && ForwardSpeed(w) > w->physics.runSpeed && under != nullptr &&
        under->objectWork != nullptr && under->objectWork->kind == 24) {
        StartVantuRampLaunch(o, w, vantu);
        return 1;
    }
    o->action = 6;
    w->localSpeed.y = w->physics.jumpSpeed;
    w->motion.requested = 65;
    kit::Set(o, kPlayerFlagAttacking);
    kit::Clear(o, kPlayerFlagRotatedBody | kPlayerFlagAutoRun | 0x0002);
    vantu->bounceCount = 0;
    w->jumpHold = 0;
    PlayKindSound(VantuSound::Jump, w);
    return 1;
}

int32_t CheckVantuActionButton(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    const ActionButtonBytes& b = kit::Buttons(w);
    if (b.actionPressed == 0) {
        if ((kit::Control(w).held & 0x402) == 0 && w->requestCount > 0 && w->requests[0] == 60 &&
            StartVantuLightSpeedAttack(o, w, vantu) != 0)
            return 1;
        return 0;
    }
    if (w->requestCount <= 0) return 0;
    const int count = w->requestCount > 8 ? 8 : w->requestCount;
    int32_t chosen = w->requests[0];
    for (int i = 0; i < count; ++i)
        if (w->requests[i] == w->offeredAction) chosen = w->offeredAction;
    w->actionBytes[0] = int8_t(chosen);
    int32_t result = 1;
    switch (chosen) {
        case 10: SetPlayerFallAction(w, o); break;
        case 19: SetPlayerAction19(w, o); break;
        case 20: SetPlayerAction20(w, nullptr, o); break;
        case 26: SetPlayerAction26(w, o); break;
        case 33: SetPlayerAction33(w, o); break;
        case 41: SetPlayerAction41(w, o); break;
        case 42: SetPlayerAction42(w, o); break;
        case 49: SetPlayerAction49(w, o); break;
        case 22: StartPlayerCarryAction22(w, o); break;
        case 23:
            kit::Go(o, w, 23, 43);
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 24: DropCarriedObjectAndStand(o, w, v); break;
        case 43: StartPlayerPomunadeAction(w, o); break;
        case 44:
            kit::Go(o, w, 44, 73);
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 45: StartPlayerFluteAction45(w, o); break;
        case 46: StartPlayerFluteAction46(w, o); break;
        case 48: SetPlayerAction48(w, o); break;
        case 50:
            kit::Go(o, w, 50, 0);
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 59:
            if (StartVantuLightDash(o, w, vantu) == 0) return 0;
            break;
        case 74: {
            Task* target = FindVantuPullTarget(o, w);
            if (target == nullptr) return 0;
            kit::Go(o, w, 74, 35);
            vantu->actionTimer = 0;
            break;
        }
        case 83:
            kit::Go(o, w, 83, 201);
            vantu->actionTimer = 0;
            break;
        case 84:
        case 85:
        case 86:
            if (StartVantu2PSpecial(chosen, o, w, vantu) == 0) return 0;
            result = 2;
            break;
        default: return 0;  // the filler 3 among them
    }
    vantu->attackHold = 0;
    return result;
}

int32_t ApplyVantuActionRequest(VantuWork* vantu, ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) {
    if ((o->flags & kPlayerFlagActionRequest) == 0) return 0;
    const uint8_t code = o->nextAction;
    const uint8_t action = o->action;
    switch (code) {
        case 1:
            kit::Go(o, w, 2, 8);
            kit::Clear(o, kPlayerFlagsBallPose);
            kit::Set(o, kPlayerFlagAutoRun);
            break;
        case 2:
            kit::Go(o, w, 5, 12);
            w->pathDistance = 0.0f;
            kit::Set(o, kPlayerFlagsActionClear);
            break;
        case 3:
            if (action >= 61 && action <= 68) {
                o->action = 1;
                SetPlayerRunMotion(w, o);
                kit::Clear(o, kPlayerFlagsBallPose);
            } else if (action == 71) {
                kit::Go(o, w, 10, 15);
                kit::Clear(o, kPlayerFlagAutoRun);
            } else {
                return 0;
            }
            break;
        case 4:
            kit::Go(o, w, 7, 13);
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 5:
            kit::Go(o, w, 10, 74);
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 6:
            kit::Go(o, w, 8, 13);
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 7:
            kit::Go(o, w, 9, 13);
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 8:
            kit::Go(o, w, 10, 23);
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 9: {
            int32_t motion = w->actionArgument;
            if (motion == 86 && StageMotion86Gate == 0) motion = 0;
            kit::Go(o, w, 18, int16_t(motion));
            ClearPlayerSpeed(w, v);
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        }
        case 10:
            kit::Go(o, w, 18, 11);
            o->ang.x = 0;
            o->ang.z = 0;
            ClearPlayerSpeed(w, v);
            kit::Set(o, kPlayerFlagsBallPose);
            w->motionSpeed = 5.0f;
            PlaySoundEffect(8206, 0, 0, 0);
            kit::Clear(o, kPlayerFlagAutoRun);
            break;
        case 15:
            if (w->actionArgument != 0) {
                kit::Go(o, w, 0, int16_t(w->actionArgument));
                w->holdTimer = 0;
            } else {
                SetPlayerStandAction(o, w, v);
            }
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 16:
            kit::Go(o, w, 4, 12);
            kit::Set(o, kPlayerFlagsBallPose);
            PlaySoundEffect(8203, 0, 0, 0);
            break;
        case 17:
            if (action == 1 || action == 4 || ForwardSpeed(w) > w->physics.jogSpeed) kit::Set(o, kPlayerFlagAutoRun);
            return 0;
        case 20:
            kit::Go(o, w, 51, int16_t(w->actionArgument));
            ClearPlayerSpeed(w, v);
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 22:
        case 23:
            kit::Go(o, w, 38, 55);
            vantu->actionTimer = 180;
            ClearPlayerSpeed(w, v);
            kit::Clear(o, kPlayerFlagsActionClear);
            if (code == 22) VantuActionVoice(w, 1563, 1560, 2666);
            else VantuActionVoice(w, 1565, 1562, 2666);
            break;
        case 24:
            kit::Go(o, w, 16, 24);
            VantuKindSoundAt(VantuSound::WallCrash, w, o);
            vantu->lightDashTimer = 0;
            CrashStar(w->playerNumber);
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
                if (offered->objectWork != nullptr) offered->objectWork->flags |= 0x8000;
            }
            kit::Clear(o, kPlayerFlagsActionClear | 0x0008);
            kit::Set(o, kPlayerFlagCarrying);
            break;
        }
        case 27:
            kit::Go(o, w, 55, 57);
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 28:
            kit::Go(o, w, 56, 6);
            ClearPlayerSpeed(w, v);
            vantu->actionTimer = 0;
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 31: StartVantuRailGrind(o, w, vantu); break;
        case 32:
            if (StageHangingEnabled == 0) return 0;  // this stage does not hang
            StartVantuPathHang(o, w, vantu);
            break;
        case 33:
            kit::Go(o, w, 53, int16_t(w->actionArgument));
            kit::Clear(o, kPlayerFlagsActionClear);
            break;
        case 34:
            kit::Go(o, w, 79, 129);
            kit::Clear(o, kPlayerFlagRotatedBody | kPlayerFlagAutoRun);
            w->stickAcceleration = 0.0f;
            break;
        case 35:
            kit::Go(o, w, 52, 202);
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
            o->action = 57;
            if (w->motion.requested != 202) w->motion.requested = 59;
            kit::Clear(o, kPlayerFlagsActionClear);
            VantuActionVoice(w, 1567, 1564, 2667);
            break;
        default: return 0;
    }
    return 1;
}

int32_t ApplyVantuCarryActionRequest(PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu, ObjectWork* o) {
    if ((o->flags & kPlayerFlagActionRequest) == 0) return 0;
    const uint8_t code = o->nextAction;
    switch (code) {
        case 3:
        case 5:
        case 7:
        case 25:
        case 31:
        case 32:
        case 34: return 0;
        case 4:
            kit::Go(o, w, 30, 45);
            kit::Clear(o, kPlayerFlagAutoRun);
            return 1;
        case 6:
            kit::Go(o, w, 31, 45);
            kit::Clear(o, kPlayerFlagAutoRun);
            return 1;
        case 8:
            kit::Go(o, w, 28, 47);
            kit::Clear(o, kPlayerFlagAutoRun);
            return 1;
        case 15:
            kit::Go(o, w, 21, 35);
            kit::Clear(o, kPlayerFlagAutoRun);
            return 1;
        case 17:
            if (o->action == 25 || ForwardSpeed(w) > w->physics.jogSpeed) kit::Set(o, kPlayerFlagAutoRun);
            return 0;
        case 26: return ApplyVantuActionRequest(vantu, o, v, w);
        case 36:
            DropPlayerCarriedObject(o, w);
            SetPlayerStandAction(o, w, v);
            return 1;
        case 24:
            DropPlayerCarriedObject(o, w);
            Vibrate(w->playerNumber, 0, 0, 3);
            return ApplyVantuActionRequest(vantu, o, v, w);
        default:
            if (code == 0 || code > 37) return 0;
            DropPlayerCarriedObject(o, w);
            return ApplyVantuActionRequest(vantu, o, v, w);
    }
}

void VantuActionStep(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    // 1. Hurt and invulnerability.
    int16_t& timer = PlayerImmunityTimer(o);
    if ((w->status & kPlayerStatusInvincible) != 0) {
        kit::Set(o, kPlayerFlagHurt);
        timer = 0;
    } else if (timer != 0) {
        if (TimeStopOwner == 0) --timer;
        kit::Clear(o, 0x0004);
    } else if (CheckPlayerDamage(o, w) != 0) {
        VantuKindSoundAt(VantuSound::Hurt, w, o);
        vantu->attackHold = 0;
        kit::Set(o, kPlayerFlagHurt);
        if ((o->flags & kPlayerFlagCarrying) != 0) DropPlayerCarriedObject(o, w);
        kit::Clear(o, 0x3F00);
        w->status = uint16_t(w->status & ~(kPlayerStatusNBarrier | kPlayerStatusTBarrier));
    } else {
        kit::Clear(o, kPlayerFlagHurt);
    }
    const uint8_t action = o->action;
    // 2. Offers for the action button.
    OfferVantuLightSpeedAttack(o, w, vantu);
    CheckVantu2PSpecialAttack(o, w, vantu);
    OfferVantuLightDash(o, w, vantu);
    if (action == 0) PushPlayerUpgradeAction(w);
    // 3. Selected poses.
    if (kit::OnGround(o) && (action == 0 || action == 1)) {
        if (w->offeredAction == 50) PushActionRequest(w, 50);
        else if (w->offeredAction == 83) PushActionRequest(w, 83);
    }
    // 4. The wrist pull.
    if ((action == 0 || action == 1 || action == 10) && (w->upgrades & kPlayerUpgradeHeroWrist) != 0 &&
        FindVantuPullTarget(o, w) != nullptr) {
        if (w->requestCount == 0) PushActionRequest(w, 3);
        PushActionRequest(w, 74);
    }
    // 5, 6.
    QueuePlayerContactActions(w, o);
    QueuePlayerCarryReleaseAction(o, w);
    if ((action == 22 || action == 23) && (GetPlayerContactObjectFlags(w, o) & 0xC00) != 0) PushActionRequest(w, 24);
    // 7. Action 42 is offered behind the filler.
    if (action == 0) {
        if (w->requestCount == 0) PushActionRequest(w, 3);
        PushActionRequest(w, 42);
    }
    // 8.
    if (action >= 88) return;
    RunCase(o, v, w, vantu);
}
