// The digger family's attacks: the stick ring that opens the spin window after
// a full circle of the stick, the attack and drill-dive requests, the standing
// and running punch combos (the bat kicks on the same actions), the spin and
// the drill dive, with their per-step cases and physics.
#include <cmath>

#include "platform/crt.h"
#include "port/vx_math.h"

#include "src/figure/brakkon/brakkon.h"
#include "src/kernel/game_flow.h"
#include "src/player/player_action_kit.h"
#include "src/player/player_actions.h"
#include "src/player/player_input.h"
#include "src/player/player_move.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"
#include "src/player/player_effects.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"

namespace {

namespace kit = player_kit;

constexpr int kRing = 64;
constexpr int16_t kSpinWindowSteps = 60;
constexpr uint8_t kEndCombo = 1;
constexpr int32_t kDrillLoopSound = 0x2016;

bool MotionEndsNextStep(const PlayerWork* w) { return (w->motion.flags & kMotionEndsNextStep) != 0; }

// The swing of the first blow (and of the running combo's first two).
void SwingSound(const PlayerWork* w) {
    if (w->kind == kBrakkonKindBatAlt) PlaySoundEffect(0x2019, 0, 0, 0);
    else if (w->characterId == 4) PlaySoundEffect(0x200B, 0, 0, 0);
    else if (w->characterId == 5) PlaySoundEffect(0x200D, 0, 0, 0);
}

// The rising third blow's voice and, for the id-4 and id-5 forms, the body
// sound at the position.
void RisingBlowSound(const ObjectWork* o, const PlayerWork* w) {
    if (w->kind == kBrakkonKindBatAlt) {
        PlaySoundEffect(0x201A, 0, 0, 0);
    } else if (w->characterId == 4) {
        PlaySoundEffect(0x200C, 0, 0, 0);
        if (w->kind == kBrakkonKindDigger) PlaySoundEffectAt(&o->pos, 0x3007, 0, 0, 0);
        else if (w->kind == kBrakkonKindDiggerAlt) PlaySoundEffectAt(&o->pos, 0x3024, 0, 0, 0);
    } else if (w->characterId == 5) {
        PlaySoundEffect(0x200E, 0, 0, 0);
        if (w->kind == kBrakkonKindBat) PlaySoundEffectAt(&o->pos, 0x3018, 0, 0, 0);
    }
}

void StartBlow(ObjectWork* o, PlayerWork* w, BrakkonWork* b, uint8_t action, int16_t motion) {
    kit::Go(o, w, action, motion);
    b->actionTimer = 0;
    kit::Set(o, kPlayerFlagAttacking);
}

// A ring sample as a signed 16-bit angle, and the difference of two angles.
int16_t SampleAngle(uint8_t byte) { return int16_t(uint16_t(byte) << 8); }
int16_t Diff(int32_t a, int32_t b) { return int16_t(uint16_t(a - b)); }

// Reads the ring backward from the newest sample: true when the stick has
// turned a full circle in one direction, without a reversal or a step over a
// quarter turn.
bool StickTurnedFullCircle(const BrakkonWork* b) {
    const int newest = b->stickRingIndex % kRing;
    const int16_t o = SampleAngle(b->stickRing[newest]);
    int32_t direction = 0;
    int16_t c = o;
    for (int back = 1; back < kRing; ++back) {
        const int16_t e = SampleAngle(b->stickRing[(newest - back + kRing) % kRing]);
        const int16_t diff = Diff(c, e);
        if (direction == 0 && diff != 0) direction = diff > 0 ? 1 : -1;
        if ((direction > 0 && diff < 0) || (direction < 0 && diff > 0)) return false;
        if (diff > 0x4000 || diff < -0x4000) return false;
        if (direction > 0 && Diff(o, e) > 0 && Diff(c, o) > 0) return true;
        if (direction < 0 && Diff(o, e) < 0 && Diff(c, o) < 0) return true;
        c = e;
    }
    return false;
}

// Actions 71, 72, 74, 75 and the rest of the blows: the target turn, the fall
// acceleration at the blow's motion speed, the move; a wall puts the player
// back one step and stops it.
void BlowPhysics(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) {
    TurnPlayerToNearestTarget(w, o, v, 6);
    CalcPlayerFallAccel(v, o, w);
    const int16_t m = w->motion.requested;
    w->motionSpeed = m == 110 ? 0.41666666f : (m == 112 || m == 113) ? 3.125f : 0.625f;
    IntegratePlayerSpeed(o, w, v);
    if (PlayerCollideAndMove(o, v, w) != 0) {
        VxVector back{};
        if (GetPlayerHistoryPosition(w->playerNumber, 1, &back)) o->pos = back;
        ClearPlayerSpeed(w, v);
    }
    UpdatePlayerSpeedFromVelocity(o, v, w);
}

// The rising third blow closes on the target it turned to: forward speed the
// horizontal distance to it, at most 1.4705882.
void RisingBlowPhysics(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) {
    TurnPlayerToNearestTarget(w, o, v, 12);
    const Task* target = w->turnObject;
    if (target != nullptr && target->objectWork != nullptr) {
        const float dx = target->objectWork->pos.x - o->pos.x, dz = target->objectWork->pos.z - o->pos.z;
        w->localSpeed.x = std::fmin(std::sqrt(dx * dx + dz * dz), 1.4705882f);
        CalcPlayerFallAccel(v, o, w);
    } else {
        CalcPlayerAirAccel(w, o, v);
    }
    kit::StepMove(o, v, w);
}

// One fading copy of the body at the player's place (turned by its angles z,
// x and 0x8000 - y, then by `spin` about y), in one-player play on even play
// frames only.
void StartAfterImage(const ObjectWork* o, const PlayerWork* w, VxObject* model, const VxMotion* motion, float frame,
                     int32_t spin) {
    if (TwoPlayerMode != 0 || (SessionLogicSteps & 1) != 0 || model == nullptr) return;
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, 0x8000 - o->ang.y);
    vxRotateY(m, spin);
    StartPlayerDrawMotionWithAlphaReducing(model, motion, 0, frame, w->playerNumber);
    vxPopMatrix();
}

// The drill: the digger's drill model (slot 170) or the bat's (207), turned
// with the motion frame, without a motion.
void DrillAfterImage(const ObjectWork* o, const PlayerWork* w) {
    const bool bat = w->characterId == 5;
    const int32_t turn = crt::FloatToInt(w->motion.frame * (bat ? 8192.0f : 4096.0f));
    StartAfterImage(o, w, CharacterModelAt(bat ? 207 : 170), nullptr, 0.0f, turn);
}

// The spin: the current motion's model with the body slots swapped for the
// spin's (when loaded), posed at the current frame.
void SpinAfterImage(const ObjectWork* o, const PlayerWork* w) {
    const int16_t current = w->motion.current;
    if (w->motion.rows == nullptr || current < 0 || current >= kBrakkonMotionRowCount) return;
    const PlayerMotionRow& row = w->motion.rows[current];
    int32_t slot = row.modelSlot;
    const int32_t swapped = slot == 142 ? 169 : slot == 171 ? 206 : slot == 483 ? 503 : -1;
    if (swapped >= 0 && CharacterModelAt(swapped) != nullptr) slot = swapped;
    const VxMotion* motion = row.motionSlot >= 0 && row.motionSlot < kCharacterMotionCount
                                 ? CharacterMotionTable[row.motionSlot].motion
                                 : nullptr;
    StartAfterImage(o, w, CharacterModelAt(slot), motion, w->motion.frame, 0);
}

// The common end of the blows' checks: the object request and the stage-33
// bump come first.
bool OuterChecks(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, BrakkonWork* b) {
    return ApplyBrakkonObjectRequest(o, v, w, b) != 0 || CheckBrakkonStageBump(o, v, w, b) != 0;
}

void RunDrillDiveCase(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, BrakkonWork* b) {
    if (ApplyBrakkonObjectRequest(o, v, w, b) != 0) return;
    // A dig queued on landing is taken here without a press (the dispatch's
    // drill-dive rule), so a dive onto diggable ground digs in at once.
    if (TakeBrakkonActionRequest(o, v, w, b) != 0) return;
    if (CurrentStage != 90 && IsBrakkonDeepWater(o, w) != 0) {
        kit::Go(o, w, 79, 122);
        kit::Clear(o, kPlayerFlagAttacking);
        return;
    }
    if (kit::OnGround(o)) {
        SetPlayerStandAction(o, w, v);
        kit::Clear(o, kPlayerFlagAttacking);
        if (w->kind != kBrakkonKindBat) w->motion.requested = 116;
        return;
    }
    if (kit::Buttons(w).aPressed != 0 && w->motion.requested != 108 && (o->flags & kPlayerFlagNoControl) == 0)
        StartBrakkonGlideAction(o, w, b);
}

}  // namespace

void QueueBrakkonAttackRequest(BrakkonWork* b, ObjectWork* o) {
    PlayerWork* w = &b->player;
    // 1. The stick's heading, high byte, into the ring (0 without input).
    int32_t angle = 0;
    uint8_t sample = 0;
    if (GetPlayerStickInput(o, w, &angle, nullptr) != 0) sample = uint8_t(int8_t(angle / 256));
    b->stickRing[b->stickRingIndex % kRing] = sample;
    // 2. An open window counts down; a closed one looks for a full circle.
    if (b->spinWindow > 0) --b->spinWindow;
    else if (StickTurnedFullCircle(b)) b->spinWindow = kSpinWindowSteps;
    // 3.
    b->stickRingIndex = uint8_t(b->stickRingIndex + 1);
    // 4.
    const uint8_t a = o->action;
    if (a != 0 && a != 1 && a != 12 && a != 17 && a != 64) return;
    if (b->spinWindow > 0) PushActionRequest(w, 77);
    else PushActionRequest(w, w->localSpeed.x > w->physics.jogSpeed ? 74 : 71);
}

void QueueBrakkonDrillRequest(ObjectWork* o, PlayerWork* w) {
    if (kit::OnGround(o) || IsBrakkonDeepWater(o, w) != 0) return;
    if (o->action != 6 && o->action != 59) return;
    if (w->motion.current == 23) return;
    PushActionRequest(w, 78);
}

void StartBrakkonPunch(ObjectWork* o, PlayerWork* w, BrakkonWork* b) {
    StartBlow(o, w, b, 71, 109);
    SwingSound(w);
    Vibrate(w->playerNumber, 0, 30, 6);
}

void StartBrakkonDashPunch(ObjectWork* o, PlayerWork* w, BrakkonWork* b) {
    StartBlow(o, w, b, 74, 112);
    SwingSound(w);
    Vibrate(w->playerNumber, 0, 30, 6);
}

void StartBrakkonSpinAttack(ObjectWork* o, PlayerWork* w, BrakkonWork* b) {
    StartBlow(o, w, b, 77, 127);
    w->localSpeed.x = 0.0f;
    w->localSpeed.z = 0.0f;
    w->localSpeed.y = 3.2f;
    switch (w->kind) {
        case kBrakkonKindBatAlt: PlaySoundEffect(0x201B, 0, 0, 0); break;
        case kBrakkonKindDigger: PlaySoundEffectAt(&o->pos, 0x3008, 0, 0, 0); break;
        case kBrakkonKindBat: PlaySoundEffectAt(&o->pos, 0x3019, 0, 0, 0); break;
        case kBrakkonKindDiggerAlt: PlaySoundEffectAt(&o->pos, 0x3025, 0, 0, 0); break;
        default: break;
    }
    Vibrate(w->playerNumber, 1, 20, 5);
}

void StartBrakkonDrillDive(ObjectWork* o, PlayerWork* w, BrakkonWork* b) {
    StartBlow(o, w, b, 78, 115);
    w->localSpeed.y = -5.0f;
    PlaySoundEffectTimed(kDrillLoopSound, SoundOwnerKey(o), 1, 0, 2);
}

void EndBrakkonAttack(PlayerWork* w, ObjectWork* o, BrakkonWork* b) {
    if (kit::OnGround(o)) {
        o->action = 1;
        SetPlayerRunMotion(w, o);
    } else {
        kit::Go(o, w, 10, 15);
    }
    b->actionTimer = 0;
    kit::Clear(o, kPlayerFlagAttacking);
}

int32_t StepBrakkonCombo(ObjectWork* o, BrakkonWork* b, PlayerWork* w) {
    const uint8_t a = o->action;
    if (a != 73 && a != 76 && (!kit::OnGround(o) || kit::Carrying(o) || a == 78)) return 0;
    ++b->actionTimer;
    const ActionButtonBytes& buttons = kit::Buttons(w);
    const bool pressed = buttons.actionPressed != 0, held = buttons.actionHeld != 0;
    // The queue: a press asks for the next blow; letting go without one ends
    // the combo at this blow's end.
    auto queue = [&](uint8_t next) {
        if (pressed) b->queuedAttack = next;
        else if (!held && b->queuedAttack != next) b->queuedAttack = kEndCombo;
    };
    auto advance = [&](uint8_t next, int16_t motion) {
        if (b->queuedAttack == kEndCombo) {
            EndBrakkonAttack(w, o, b);
            return;
        }
        kit::Go(o, w, next, motion);
        b->actionTimer = 0;
        b->queuedAttack = kEndCombo;
    };
    switch (a) {
        case 71:
        case 74: {
            const uint8_t next = a == 71 ? 72 : 75;
            queue(next);
            if (!kit::MotionEnded(w)) return 0;
            const bool ends = b->queuedAttack == kEndCombo;
            advance(next, a == 71 ? 110 : 113);
            if (!ends) {
                SwingSound(w);
                Vibrate(w->playerNumber, 0, 30, 6);
            }
            return 1;
        }
        case 72: {
            queue(73);
            if (!MotionEndsNextStep(w)) return 0;
            const bool ends = b->queuedAttack == kEndCombo;
            advance(73, 111);
            if (!ends) {
                w->localSpeed.y = 2.4f;
                RisingBlowSound(o, w);
                Vibrate(w->playerNumber, 1, 15, 3);
            }
            return 1;
        }
        case 75: {
            queue(76);
            if (!MotionEndsNextStep(w)) return 0;
            const bool ends = b->queuedAttack == kEndCombo;
            advance(76, 114);
            if (!ends) {
                if (w->kind == kBrakkonKindBatAlt) PlaySoundEffect(0x2019, 0, 0, 0);
                else RisingBlowSound(o, w);
                Vibrate(w->playerNumber, 1, 30, 4);
            }
            return 1;
        }
        case 73:
            if (w->localSpeed.y > 0.0f) return 0;
            EndBrakkonAttack(w, o, b);
            return 1;
        case 76:
            if (b->actionTimer > 40 || (b->actionTimer >= 11 && !held)) {
                EndBrakkonAttack(w, o, b);
                return 1;
            }
            return 0;
        default: return 0;
    }
}

int32_t RunBrakkonAttackCase(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, BrakkonWork* b) {
    switch (o->action) {
        case 71:
        case 72:
        case 74:
        case 75:
            if (OuterChecks(o, v, w, b) || StepBrakkonCombo(o, b, w) != 0) return 1;
            if (CheckPlayerFall(o, v, w) != 0) {
                w->motion.requested = 15;
                kit::Clear(o, kPlayerFlagsBallPose);
                b->actionTimer = 0;
            }
            return 1;
        case 73:
        case 76:
            if (!OuterChecks(o, v, w, b)) StepBrakkonCombo(o, b, w);
            return 1;
        case 77:
            // The spin rises and comes down; it ends where it lands.
            if (OuterChecks(o, v, w, b)) return 1;
            if (kit::OnGround(o) && w->localSpeed.y <= 0.0f) EndBrakkonAttack(w, o, b);
            return 1;
        case 78:
            RunDrillDiveCase(o, v, w, b);
            if (o->action != 78) StopSoundEffect(SoundOwnerKey(o), kDrillLoopSound);
            return 1;
        default: return 0;
    }
}

void RunBrakkonAttackPhysics(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) {
    switch (o->action) {
        case 71:
        case 72:
        case 74:
        case 75: BlowPhysics(o, v, w); break;
        case 73: RisingBlowPhysics(o, v, w); break;
        case 76:
            TurnPlayerToNearestTarget(w, o, v, 6);
            CalcPlayerFallAccel(v, o, w);
            kit::StepMove(o, v, w);
            break;
        case 77:
            CalcPlayerFallAccel(v, o, w);
            kit::StepMove(o, v, w);
            SpinAfterImage(o, w);
            break;
        case 78:
            PlaySoundEffectTimed(kDrillLoopSound, SoundOwnerKey(o), 1, 0, 30);
            AlignPlayerToGravityInAir(o, w);
            CalcPlayerAirAccel(w, o, v);
            kit::StepMove(o, v, w);
            DrillAfterImage(o, w);
            break;
        default: break;
    }
}
