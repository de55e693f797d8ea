// The hero family's attacks (see vantu_attack.h): the ground attack button and
// its combo, the spin dash, the light-speed attack, the light dash, the homing
// attack and the bounce actions, and the robot double's jet boost.
#include "src/figure/vantu/vantu_attack.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/figure/character_effects.h"
#include "src/figure/vantu/vantu_effects.h"
#include "src/figure/vantu/vantu_support.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/player/player_action_kit.h"
#include "src/player/player_actions.h"
#include "src/player/player_effects.h"
#include "src/player/player_input.h"
#include "src/player/player_move.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"

namespace {

namespace kit = player_kit;

// The family's shoes and sparkle upgrades, the hero's and the rival's alike.
constexpr uint32_t kUpgradeShoes = kPlayerUpgradeHeroShoes | kPlayerUpgradeRivalShoes;
constexpr uint32_t kUpgradeSparkle = kPlayerUpgradeHeroSparkle | kPlayerUpgradeRivalSparkle;
constexpr uint32_t kLandWaterBits = 0x2 | 0x2000;
constexpr int8_t kNoCombo = 3;

// Sound effects of the attacks.
constexpr int32_t kSoundComboHit = 8200;
constexpr int32_t kSoundFinisher = 8201;
constexpr int32_t kSoundRoll = 8203;
constexpr int32_t kSoundCharge = 8206;
constexpr int32_t kSoundChargeShoes = 8209;
constexpr int32_t kSoundDash = 8210;
constexpr int32_t kSoundHoming = 8199;
constexpr int32_t kSoundHomingDouble = 8220;
constexpr int32_t kSoundJet = 8219;

bool IsComboAction(uint8_t a) { return (a >= 61 && a <= 63) || (a >= 66 && a <= 68); }
// The near lists exist for players 0 and 1 only.
bool HasNearLists(const PlayerWork* w) { return w->playerNumber == 0 || w->playerNumber == 1; }

// A sound at the position by kind (hero, rival, pink sprinter; the robot
// double takes the hero's), not in stage 31.
void VantuAttackSoundAt(const PlayerWork* w, const ObjectWork* o, int32_t hero, int32_t rival, int32_t sprinter) {
    if (CurrentStage == 31) return;
    const int32_t id = w->kind == kVantuKindRival ? rival : w->kind == kVantuKindSprinter ? sprinter : hero;
    PlaySoundEffectAt(&o->pos, id, 0, 0, 0);
}

VxVector Scaled(const VxVector& v, float f) { return {v.x * f, v.y * f, v.z * f}; }
// Shortens the vector to `limit` when longer.
void LimitLength(VxVector* v, float limit) {
    const float length = VecLength(*v);
    if (length > limit) *v = Scaled(*v, limit / length);
}
// Limits the vector to `limit` when longer and zeroes it when shorter.
void LimitOrZero(VxVector* v, float limit) {
    const float length = VecLength(*v);
    *v = length > limit ? Scaled(*v, limit / length) : VxVector{0.0f, 0.0f, 0.0f};
}
int32_t HeadingOf(float z, float x) { return crt::FloatToInt(std::atan2(z, x) * kRadiansToAngleF); }

// The local speed taken from the world velocity.
void LocalFromVelocity(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) {
    VxVector local = PlayerVelocityOf(v)->velocity;
    VectorToObjectLocal(&local, o);
    w->localSpeed = local;
}

VxVector VantuBodyCentre(const ObjectWork* o) {
    const CollisionRecord* record = o->collision;
    if (record == nullptr || record->shapes == nullptr || record->shapeCount == 0) return o->pos;
    return VantuTargetAimPoint(o);
}

// How far the player moved in the last frame (its position history).
float LastFrameMove(const PlayerWork* w, const ObjectWork* o) {
    VxVector now = o->pos, before = o->pos;
    GetPlayerHistoryPosition(w->playerNumber, 0, &now);
    GetPlayerHistoryPosition(w->playerNumber, 1, &before);
    return VecLength({now.x - before.x, now.y - before.y, now.z - before.z});
}

// The slide rule's test: a player in control who uses the stick.
bool StickUsed(const ObjectWork* o, const PlayerWork* w) {
    if ((o->flags & kPlayerFlagNoControl) != 0 || kit::StickMagnitude(w) == 0.0f) return false;
    return (o->flags & kPlayerFlagAutoRun) != 0 || w->noControlTimer == 0;
}

// A low gap: a ceiling within 5 above the position over a level, dry floor.
bool LowGap(const ObjectWork* o, const PlayerWork* w) {
    const GroundProbe& probe = w->probes[0];
    return probe.aboveHeight <= o->pos.y + 5.0f && probe.floorHeight >= probe.aboveHeight - 5.0f &&
           w->surfaceUp.y > 0.99f && (probe.aboveAttributes & kLandWaterBits) == 0;
}

void StopChargeSounds(const ObjectWork* o) {
    StopSoundEffect(SoundOwnerKey(o), kSoundCharge);
    StopSoundEffect(SoundOwnerKey(o), kSoundChargeShoes);
}

// ---- Spin dash ----

void Uncurl(ObjectWork* o, PlayerWork* w, VantuWork* vantu) {
    vantu->chargeTimer = 0;
    if (w->localSpeed.x <= 0.0f) {
        o->action = 0;
        w->holdTimer = 0;
    } else {
        o->action = 1;
    }
    w->motion.requested = 26;
    kit::Clear(o, kPlayerFlagsBallPose);
    StopChargeSounds(o);
}

// A fall from the charge or the roll: the ball keeps spinning.
void BallFall(ObjectWork* o, PlayerWork* w) {
    w->motion.requested = 11;
    w->motionSpeed = 5.0f;
    kit::Set(o, kPlayerFlagsBallPose);
    StopChargeSounds(o);
}

void ChargeCase(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    if (ApplyVantuActionRequest(vantu, o, v, w) != 0) {
        StopChargeSounds(o);
        return;
    }
    if (CheckPlayerFall(o, v, w) != 0) {
        BallFall(o, w);
        return;
    }
    if (vantu->chargeTimer >= 120 && (w->upgrades & kUpgradeSparkle) != 0) {
        kit::Set(o, kPlayerFlagCharged);
        StartVantuLightSpinCharge(o, w);
        vantu->chargeTimer = 0;
        Uncurl(o, w, vantu);
        VantuAttackSoundAt(w, o, 12295, 12313, 12323);
        return;
    }
    if (vantu->chargeTimer >= 300) {
        Uncurl(o, w, vantu);
        return;
    }
    if (kit::Buttons(w).actionHeld != 0) {
        if (w->motionSpeed < 10.0f) w->motionSpeed += 0.4f;
        const int32_t sound = (w->upgrades & kUpgradeShoes) != 0 ? kSoundChargeShoes : kSoundCharge;
        PlaySoundEffectTimed(sound, SoundOwnerKey(o), 1, 0, 2);
        // With the sparkle upgrade, a contracting spiral every second frame.
        if ((w->upgrades & kUpgradeSparkle) != 0 && (GlobalFrameCounter & 1u) != 0) CreateChargeSpiral(w->playerNumber);
        return;
    }
    kit::Go(o, w, 4, 12);
    w->localSpeed.x = w->motionSpeed;
    PlaySoundEffect(kSoundRoll, 0, 0, 0);
    StopChargeSounds(o);
    vantu->chargeTimer = 0;
    w->motionSpeed = 0.0f;
}

void RollCase(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    if (ApplyVantuActionRequest(vantu, o, v, w) != 0) return;
    if (CheckPlayerFall(o, v, w) != 0) {
        BallFall(o, w);
        kit::Clear(o, kPlayerFlagAutoRun);
        return;
    }
    if (CheckVantuJump(o, w, vantu) != 0) return;
    if (w->localSpeed.x < w->physics.walkSpeed) {
        if (w->localSpeed.x > 0.0f) {
            o->action = 1;
        } else {
            o->action = 0;
            w->holdTimer = 0;
        }
        w->motion.requested = 26;
        kit::Clear(o, kPlayerFlagsBallPose);
        return;
    }
    if ((kit::Control(w).pressed & 0x402) != 0) {
        kit::Go(o, w, 1, 26);
        kit::Clear(o, kPlayerFlagsBallPose);
    }
}

// ---- The ground combo ----

// The kick combo's step in actions 61-63 and 66-68; 1 when the action changed.
int32_t ComboStep(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    const uint8_t action = o->action;
    ++vantu->actionTimer;
    const CollisionRecord* record = o->collision;
    if (record != nullptr && record->lastPartner != nullptr && record->lastPartner->owner != nullptr &&
        record->lastPartner->owner->objectWork != nullptr && record->lastPartner->owner->objectWork->kind == 21)
        w->localSpeed.x = 0.0f;
    const ActionButtonBytes& b = kit::Buttons(w);
    if (b.aPressed != 0) {
        StartVantuComboRecoil(o, w, vantu);
        return 1;
    }
    // Queueing.
    if (b.actionPressed != 0) {
        if (action == 61) vantu->nextCombo = 62;
        else if (action == 62) vantu->nextCombo = 63;
        else if (action == 66) vantu->nextCombo = 67;
        else if (action == 67) vantu->nextCombo = 68;
    } else if (b.actionHeld == 0 && vantu->nextCombo == kNoCombo) {
        vantu->nextCombo = 64;
    }
    // Advancing waits for the kick's motion.
    const uint16_t flags = w->motion.flags;
    bool done;
    if (action == 61 || action == 66) done = (flags & kMotionEnded) != 0;
    else done = (flags & kMotionEndsNextStep) != 0;
    if (action == 68 && w->motion.current != 99) done = false;
    if (!done) return 0;
    // No room above for the next kick: the kick repeats.
    const GroundProbe& probe = w->probes[0];
    const bool ceiling = probe.aboveHeight <= o->pos.y + 5.0f && (probe.aboveAttributes & kLandWaterBits) == 0;
    const bool repeats = action == 66 ? ceiling || vantu->actionTimer < 42
                                      : ceiling && (action == 61 || action == 62 || action == 63 || action == 67);
    if (repeats) {
        if (action == 66) {
            w->motion.requested = 96;
            vantu->actionTimer = 40;
        } else {
            w->motion.requested = 91;
        }
        vantu->nextCombo = 64;
        w->localSpeed.x = 1.875f;
        PlayVantuComboHit(w);
        return 0;
    }
    const int8_t next = vantu->nextCombo;
    auto finisher = [&](uint8_t to, float speed) {
        o->action = to;
        w->localSpeed.x = speed;
        vantu->nextCombo = 64;
        vantu->actionTimer = 0;
        PlaySoundEffect(kSoundFinisher, 0, 0, 0);
        if (CurrentStage != 31) PlaySoundEffectAt(&o->pos, w->kind == kVantuKindRival ? 12316 : 12298, 0, 0, 0);
        Vibrate(w->playerNumber, 0, 0, 6);
    };
    auto kick = [&](uint8_t to, float speed) {
        o->action = to;
        w->localSpeed.x = speed;
        vantu->nextCombo = 64;
        vantu->actionTimer = 0;
        PlayVantuComboHit(w);
    };
    switch (action) {
        case 61:
        case 66:
            if (next == kNoCombo) StartVantuSpinDashCharge(w, o, vantu);
            else if (action == 61 && next == 62) kick(62, 2.5f);
            else if (action == 66 && next == 67) kick(67, 3.125f);
            else EndVantuCombo(o, w, vantu);
            break;
        case 62:
            if (next == 63) finisher(63, 3.0f);
            else EndVantuCombo(o, w, vantu);
            break;
        case 67:
            if (next == 68) finisher(68, 2.5f);
            else EndVantuCombo(o, w, vantu);
            break;
        default: EndVantuComboKeepMotion(o, w, vantu); break;  // 63, 68
    }
    return 1;
}

void ComboCase(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    if (ApplyVantuActionRequest(vantu, o, v, w) != 0) return;
    CheckVantuAttackButton(o, v, w, vantu);
}

// ---- The homing attack's bounce ----

// A hit of the homing attack or the jet: a player, a class-2 or class-3
// object, or a class-4/5 object of kind 9. Null when none.
Task* AttackHit(Task* task) {
    if (task == nullptr) return nullptr;
    CollisionResetHitIterator();
    if (Task* t = CollisionNextPlayerHitTask(task)) return t;
    CollisionResetHitIterator();
    if (Task* t = CollisionNextClass23HitTask(task)) return t;
    CollisionResetHitIterator();
    for (Task* t = CollisionNextClass45HitTask(task); t != nullptr; t = CollisionNextClass45HitTask(task))
        if (t->objectWork != nullptr && t->objectWork->kind == 9) return t;
    return nullptr;
}

void Bounce(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu, Task* hit) {
    vantu->homingState = -1;
    o->action = 6;
    w->motion.requested = int16_t(101 + (vantu->bounceCount % 3));
    kit::Clear(o, kPlayerFlagRotatedBody);
    vantu->bounceCount = uint8_t((vantu->bounceCount + 1) % 3);
    const CollisionRecord* record = hit->objectWork != nullptr ? hit->objectWork->collision : nullptr;
    if (record != nullptr && record->collisionClass == 0) {
        // Knocked back off another player.
        const VxVector& velocity = PlayerVelocityOf(v)->velocity;
        const float h = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
        const float x = h > 0.0f ? velocity.x / h : 0.0f, z = h > 0.0f ? velocity.z / h : 0.0f;
        SetPlayerAnglesToVector(w->playerNumber, x, 0.0f, z);
        SetPlayerVelocity(w->playerNumber, -4.0f * x, 2.5f, -4.0f * z);
    }
}

void HomingCase(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    if (ApplyVantuActionRequest(vantu, o, v, w) != 0) {
        vantu->bounceCount = 0;
        return;
    }
    ++vantu->actionTimer;
    const int32_t n = w->playerNumber;
    Task* hit = n >= 0 && n < kPlayerSlotCount ? AttackHit(PlayerTasks[n]) : nullptr;
    if (hit != nullptr) {
        Bounce(o, v, w, vantu, hit);
        return;
    }
    if (vantu->homingState == 0 && LastFrameMove(w, o) <= 0.5f) vantu->homingState = 1;
    if (vantu->homingState >= 15 || vantu->actionTimer >= 360) {
        vantu->homingState = 0;
        o->action = 10;
        if (w->motion.requested == 100) w->motion.requested = 15;
        return;
    }
    if (kit::Buttons(w).actionPressed != 0) {
        vantu->homingState = 0;
        kit::Go(o, w, 10, 15);
        kit::Clear(o, kPlayerFlagsBallPose);
        vantu->bounceCount = 0;
        return;
    }
    if (ApplyVantuLandingRule(o, v, w, vantu) != 0) vantu->bounceCount = 0;
}

// ---- Light dash ----

// An object of the kind among this step's hits; null when none.
const ObjectWork* TouchedObjectOfKind(const ObjectWork* o, uint8_t kind) {
    const CollisionRecord* record = o->collision;
    if (record == nullptr) return nullptr;
    for (const CollisionHit& hit : record->hits) {
        if (hit.partnerShape == 0xFF || hit.partner == nullptr) continue;
        const ObjectWork* partner = hit.partner->objectWork;
        if (partner != nullptr && partner->kind == kind) return partner;
    }
    return nullptr;
}

// The end of the dash: the flag, the timer and the sound go.
void EndDash(ObjectWork* o, VantuWork* vantu) {
    vantu->lightDashTimer = 0;
    kit::Clear(o, kPlayerFlagAttacking);
    StopSoundEffectId(kSoundDash);
}

void LightDashCase(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    if (ApplyVantuActionRequest(vantu, o, v, w) != 0) {
        EndDash(o, vantu);
        if (w->localSpeed.x > 2.0f) w->localSpeed.x = 2.0f;
        return;
    }
    ++vantu->actionTimer;
    if (--vantu->lightDashTimer > 0 && vantu->actionTimer < 361) {
        if (TouchedObjectOfKind(o, 21) != nullptr) {
            kit::Go(o, w, 10, 15);
            w->localSpeed.x = 0.0f;
            EndDash(o, vantu);
            return;
        }
        if (const ObjectWork* touched = TouchedObjectOfKind(o, 17)) {
            vantu->actionTimer = 0;
            const VxVector d = {touched->pos.x - vantu->lastRingPosition.x, touched->pos.y - vantu->lastRingPosition.y,
                                touched->pos.z - vantu->lastRingPosition.z};
            if (vantu->lightDashRings == 0 || VecLength(d) > 0.5f) ++vantu->lightDashRings;
            vantu->lastRingPosition = touched->pos;
        }
        if (LastFrameMove(w, o) <= 1.5f) {
            kit::Go(o, w, 12, 18);
            w->motion.next = 0;
            if (w->localSpeed.x > 2.0f) w->localSpeed.x = 2.0f;
            EndDash(o, vantu);
        }
        return;
    }
    // The timer ran out.
    kit::Go(o, w, 10, 15);
    if (GetStickVsFacingClass(o, w) < 2 || vantu->lightDashRings < 2) {
        LimitLength(&w->localSpeed, 2.0f);
    } else {
        w->localSpeed.x = w->physics.topSpeedBand;
        const float length = VecLength(w->localSpeed);
        if (length > 0.0f) w->localSpeed = Scaled(w->localSpeed, w->physics.topSpeedBand / length);
    }
    EndDash(o, vantu);
}

// ---- Light-speed attack ----

void LightSpeedCase(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    if (FindLightSpeedTarget(w, vantu, o) != nullptr && kit::Buttons(w).actionPressed == 0) return;
    kit::Go(o, w, 10, 15);
    kit::Clear(o, kPlayerFlagsBallPose);
    const float jump = w->physics.jumpSpeed;
    PlayerVelocityOf(v)->velocity = Scaled(Gravity.direction, jump);
    w->localSpeed = {0.0f, jump, 0.0f};
}

// ---- Bounce (rubber unit) ----

void BounceDownCase(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    if (ApplyVantuActionRequest(vantu, o, v, w) != 0 || CheckVantuActionButton(o, v, w, vantu) != 0) return;
    if (kit::OnGround(o)) {
        o->action = 70;
        const PlayerVelocity* pv = PlayerVelocityOf(v);
        o->ang.x = pv->target.x;
        o->ang.z = pv->target.z;
        if (vantu->actionTimer != 0) {
            w->localSpeed.y = 3.6f;
        } else {
            w->localSpeed.y = 2.9f;
            vantu->actionTimer = 1;
        }
        Vibrate(w->playerNumber, 0, 0, 7);
        return;
    }
    CheckVantuSecondJump(o, v, w, vantu);
}

void BounceUpCase(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    if (ApplyVantuActionRequest(vantu, o, v, w) != 0 || CheckVantuActionButton(o, v, w, vantu) != 0) return;
    if (ApplyVantuLandingRule(o, v, w, vantu) != 0) return;
    if (CheckVantuSecondJump(o, v, w, vantu) != 0) return;
    if (CheckVantuBounceAgain(o, w) != 0) return;
    if (w->motion.requested == 30 && w->localSpeed.y <= 0.0f) {
        w->motion.requested = 67;
        kit::Clear(o, kPlayerFlagRotatedBody);
    }
    if (CanPlayerGrabLedge(w, o, v) != 0) StartPlayerLedgeHang(w, v, o);
}

// ---- Jet boost ----

void JetCase(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    if (ApplyVantuActionRequest(vantu, o, v, w) != 0) return;
    const int32_t n = w->playerNumber;
    Task* hit = n >= 0 && n < kPlayerSlotCount ? AttackHit(PlayerTasks[n]) : nullptr;
    if (hit != nullptr) {
        Bounce(o, v, w, vantu, hit);
        return;
    }
    if (kit::Buttons(w).actionHeld != 0) return;
    SetPlayerStandAction(o, w, v);
    kit::Clear(o, kPlayerFlagAttacking);
}

// The homing attack's candidate test: the horizontal angle to the aim point
// against the facing (mirrored when the gravity points up).
bool WithinHomingAngle(const ObjectWork* o, const PlayerWork* w, const VxVector& aim) {
    if ((w->upgrades & kPlayerUpgradeSuper) != 0 || CurrentStage == 64) return true;
    int32_t angle = HeadingOf(aim.z, aim.x);
    if (Gravity.direction.y > 0.0f) angle = 0x8000 - angle;
    const int32_t d = int16_t(uint16_t(angle - o->ang.y));
    return d > -20481 && d < 20481;
}

}  // namespace

// ---------------------------------------------------------------------------

VxVector VantuTargetAimPoint(const ObjectWork* target) {
    const CollisionRecord* record = target->collision;
    if (record == nullptr || record->shapes == nullptr || record->shapeCount == 0) return target->pos;
    const CollisionShape& shape = record->shapes[0];
    if ((shape.flags & kShapeAbsolute) != 0) return shape.centre;
    return {target->pos.x + shape.centre.x, target->pos.y + shape.centre.y, target->pos.z + shape.centre.z};
}

void PlayVantuComboHit(PlayerWork* work) {
    PlaySoundEffect(kSoundComboHit, 0, 0, 0);
    Vibrate(work->playerNumber, 0, 20, 4);
}

void StartVantuSpinDashCharge(PlayerWork* w, ObjectWork* o, VantuWork* vantu) {
    kit::Go(o, w, 3, 11);
    kit::Set(o, kPlayerFlagsBallPose);
    vantu->chargeTimer = 0;
    w->motionSpeed = std::fmax(w->physics.walkSpeed, w->localSpeed.x);
    PlaySoundEffectTimed(kSoundCharge, SoundOwnerKey(o), 1, 0, 2);
    vantu->actionTimer = 0;
}

void StartVantuDashKick(ObjectWork* o, VantuWork* vantu, PlayerWork* w) {
    kit::Go(o, w, 66, 96);
    kit::Set(o, kPlayerFlagAttacking);
    vantu->actionTimer = 0;
    vantu->nextCombo = kNoCombo;
    w->localSpeed.x = 1.875f;
    PlayVantuComboHit(w);
}

void EndVantuComboKeepMotion(ObjectWork* o, PlayerWork* w, VantuWork* vantu) {
    if (w->localSpeed.x > w->physics.jogSpeed) w->localSpeed.x = w->physics.jogSpeed;
    if (GetStickVsFacingClass(o, w) < 3) o->action = 64;
    else o->action = 1;
    kit::Clear(o, kPlayerFlagAttacking);
    vantu->actionTimer = 0;
}

void EndVantuCombo(ObjectWork* o, PlayerWork* w, VantuWork* vantu) {
    EndVantuComboKeepMotion(o, w, vantu);
    if (o->action == 64) {
        w->motion.requested = 94;
        w->motion.next = 0;
    } else {
        SetPlayerRunMotion(w, o);
    }
}

void StartVantuComboRecoil(ObjectWork* o, PlayerWork* w, VantuWork* vantu) {
    if (StickUsed(o, w)) {
        if (CheckVantuJump(o, w, vantu) != 0) w->motion.requested = 103;
        return;
    }
    w->localSpeed = {-4.0f, 0.0f, 0.0f};
    kit::Go(o, w, 65, 95);
    w->motion.next = 0;
    kit::Clear(o, kPlayerFlagAttacking);
    vantu->actionTimer = 0;
}

int32_t CheckVantuAttackButton(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    if (!kit::OnGround(o) || (o->flags & kPlayerFlagCarrying) != 0 || CurrentStage == 90) return 0;
    if (IsComboAction(o->action)) return ComboStep(o, v, w, vantu);
    const ActionButtonBytes& b = kit::Buttons(w);
    if (b.actionPressed != 0) {
        vantu->attackHold = 1;
        return 0;
    }
    if (b.actionHeld != 0 && vantu->attackHold >= 1) {
        ++vantu->attackHold;
        if (vantu->attackHold <= 24) {
            kit::Set(o, kPlayerFlagAttacking);
            return 0;
        }
        if (w->kind == kVantuKindHero || w->kind == kVantuKindRival) StartVantuSpinDashCharge(w, o, vantu);
        vantu->attackHold = 0;
        return 1;
    }
    bool kick = false;
    if (b.actionHeld == 0 && vantu->attackHold >= 3) kick = true;
    else if ((b.actionHeld == 0 && vantu->attackHold >= 1) || (b.actionHeld != 0 && vantu->attackHold == 0))
        kick = LowGap(o, w);
    if (!kick) {
        vantu->attackHold = 0;
        if (o->action == 64) kit::Clear(o, kPlayerFlagAttacking);
        return 0;
    }
    if (w->localSpeed.x <= w->physics.jogSpeed) {
        kit::Go(o, w, 61, 91);
        kit::Set(o, kPlayerFlagAttacking);
        vantu->actionTimer = 0;
        vantu->nextCombo = kNoCombo;
        w->localSpeed.x = 1.875f;
    } else {
        StartVantuDashKick(o, vantu, w);
    }
    if (CurrentStage != 31) {
        const int32_t sound = VantuSoundFor(VantuSound::CarryJump, w->kind);
        if (sound >= 0) PlaySoundEffectAt(&o->pos, sound, 0, 0, 0);
    }
    Vibrate(w->playerNumber, 0, 0, 6);
    vantu->attackHold = 0;
    return 1;
}

// ---- Light-speed attack ----

int32_t OfferVantuLightSpeedAttack(ObjectWork* o, PlayerWork* w, VantuWork* vantu) {
    if ((o->flags & kPlayerFlagCharged) == 0) return 0;
    if (kit::Buttons(w).actionHeld == 0) kit::Clear(o, kPlayerFlagCharged);
    if (FindLightSpeedTarget(w, vantu, o) == nullptr) return 0;
    PushActionRequest(w, 60);
    return 1;
}

ObjectWork* FindLightSpeedTarget(PlayerWork* w, VantuWork*, ObjectWork* o) {
    if (CurrentStage == 90 || !HasNearLists(w)) return nullptr;
    const int p = w->playerNumber;
    if (PlayerNearOtherCount[p] == 0) return nullptr;
    ObjectWork* candidate = nullptr;
    float best = 160000.0f;
    const int32_t other = FindOtherPlayerOfKind(p);
    if (other >= 0 && PlayerObjectWorks[other] != nullptr) {
        candidate = PlayerObjectWorks[other];
        const VxVector d = {candidate->pos.x - o->pos.x, candidate->pos.y - o->pos.y, candidate->pos.z - o->pos.z};
        best = d.x * d.x + d.y * d.y + d.z * d.z;
    }
    const int count = PlayerNearOtherCount[p] > kNearOtherCapacity ? kNearOtherCapacity : PlayerNearOtherCount[p];
    for (int i = 0; i < count; ++i) {
        const CollisionNearEntry& e = PlayerNearOther[p][i];
        if (e.object == nullptr) break;
        const CollisionRecord* record = e.object->collision;
        if (record == nullptr || record->shapes == nullptr || record->shapeCount == 0) continue;
        if (record->collisionClass != 2 && record->collisionClass != 3) continue;
        if (e.squaredDistance < best) {
            best = e.squaredDistance;
            candidate = e.object;
        }
    }
    return candidate;
}

int32_t StartVantuLightSpeedAttack(ObjectWork* o, PlayerWork* w, VantuWork* vantu) {
    kit::Clear(o, kPlayerFlagCharged);
    o->action = 60;
    w->localSpeed.y = 16.0f;
    w->motion.requested = 12;
    kit::Set(o, kPlayerFlagsBallPose);
    PlaySoundEffect(kSoundDash, 0, 0, 0);
    VantuAttackSoundAt(w, o, 12296, 12314, 12324);
    vantu->chargeTimer = 0;
    CollisionRecord* record = o->collision;
    if (record != nullptr && record->shapes != nullptr && record->shapeCount > 0)
        record->shapes[0].strength = uint8_t((record->shapes[0].strength & 0xF0) | 0xF);
    return 1;
}

int32_t SteerVantuLightSpeedAttack(VantuWork* vantu, PlayerVelocityWork* v, ObjectWork* o, PlayerWork* w) {
    const ObjectWork* target = FindLightSpeedTarget(w, vantu, o);
    PlayerVelocity* pv = PlayerVelocityOf(v);
    if (target == nullptr) {
        w->localSpeed.x *= 0.9f;
        CalcPlayerGroundAccel(o, v, w);
        IntegratePlayerSpeed(o, w, v);
        return 0;
    }
    if (vantu->chargeTimer < 2) {
        VxVector world = w->localSpeed;
        VectorToObjectWorld(&world, o);
        pv->velocity = world;
        return 1;
    }
    const VxVector point = VantuTargetAimPoint(target);
    VxVector aim = {point.x - o->pos.x, point.y - o->pos.y, point.z - o->pos.z};
    const float aimLength = VecLength(aim);
    aim = aimLength > 0.0f ? Scaled(aim, 1.0f / aimLength) : Scaled(Gravity.direction, -1.0f);
    const float speed = VecLength(pv->velocity);
    const VxVector current = speed > 0.0f ? Scaled(pv->velocity, 1.0f / speed) : aim;
    float a = float(vantu->chargeTimer & 255) / 255.0f + 2.0f;
    float b = 10.0f - a;
    const float m = kit::StickMagnitude(w);
    a += 2.0f * m;
    b -= 2.0f * m;
    VxVector d = {b * current.x + a * aim.x, b * current.y + a * aim.y, b * current.z + a * aim.z};
    const float dl = VecLength(d);
    if (dl > 0.0f) d = Scaled(d, 1.0f / dl);
    pv->velocity = Scaled(d, 10.0f);
    LocalFromVelocity(o, v, w);
    return 1;
}

// ---- Light dash ----

int32_t OfferVantuLightDash(ObjectWork* o, PlayerWork* w, VantuWork*) {
    if ((w->upgrades & kUpgradeShoes) == 0 || (o->flags & kPlayerFlagCarrying) != 0 || o->action > 58) return 0;
    if (FindLightDashTarget(w, o, 32.0f) == nullptr) return 0;
    PushActionRequest(w, 59);
    return 1;
}

const CollisionNearEntry* FindLightDashTarget(PlayerWork* w, ObjectWork* o, float range) {
    if (!HasNearLists(w)) return nullptr;
    const int p = w->playerNumber;
    const VxVector centre = VantuBodyCentre(o);
    VxVector forward = {1.0f, 0.0f, 0.0f};
    VectorToObjectWorld(&forward, o);
    const CollisionNearEntry* best = nullptr;
    const int count = PlayerNearKind17Count[p] > kNearKind17Capacity ? kNearKind17Capacity : PlayerNearKind17Count[p];
    for (int i = 0; i < count; ++i) {
        const CollisionNearEntry& e = PlayerNearKind17[p][i];
        if (e.object == nullptr) break;
        const VxVector point = VantuTargetAimPoint(e.object);
        VxVector aim = {point.x - centre.x, point.y - centre.y, point.z - centre.z};
        const float length = VecLength(aim);
        if (length > range) continue;
        if (length > 0.0f) {
            aim = Scaled(aim, 1.0f / length);
            if (AngleBetweenVectors(nullptr, &forward, &aim) > 0x3000) continue;
        }
        if (best == nullptr || e.squaredDistance < best->squaredDistance) best = &e;
    }
    return best;
}

int32_t StartVantuLightDash(ObjectWork* o, PlayerWork* w, VantuWork* vantu) {
    kit::Go(o, w, 59, 87);
    vantu->lightDashTimer = 10;
    vantu->actionTimer = 0;
    vantu->lightDashRings = 0;
    w->localSpeed.x = 16.0f;
    kit::Clear(o, kPlayerFlagRotatedBody);
    kit::Set(o, kPlayerFlagAttacking);
    PlaySoundEffect(kSoundDash, 0, 0, 0);
    return 1;
}

void MoveVantuLightDash(PlayerWork* w, PlayerVelocityWork* v, ObjectWork* o, VantuWork* vantu) {
    PlayerVelocity* pv = PlayerVelocityOf(v);
    const CollisionNearEntry* target = FindLightDashTarget(w, o, 32.0f);
    if (target == nullptr) {
        if (vantu->lightDashRings < 2 && FindLightDashTarget(w, o, 64.0f) == nullptr) {
            LimitLength(&w->localSpeed, 2.0f);
            vantu->lightDashTimer = 0;
        }
        CalcPlayerSlideAccel(v, o, w);
        IntegratePlayerSpeed(o, w, v);
    } else {
        if (vantu->lightDashTimer < 5) vantu->lightDashTimer = 5;
        const VxVector centre = VantuBodyCentre(o);
        const VxVector point = VantuTargetAimPoint(target->object);
        VxVector aim = {point.x - centre.x, point.y - centre.y, point.z - centre.z};
        if (aim.x != 0.0f || aim.z != 0.0f) {
            o->ang.y = ApproachAngle(HeadingOf(aim.z, aim.x), 6144, o->ang.y);
            pv->target.y = o->ang.y;
        }
        float speed = std::sqrt(target->squaredDistance);
        speed = std::fmin(std::fmax(speed, 2.0f), 16.0f);
        const float length = VecLength(aim);
        VxVector direction;
        if (length <= 1.0f) {
            const float s = VecLength(pv->velocity);
            direction = s > 0.0f ? Scaled(pv->velocity, 1.0f / s) : VxVector{0.0f, 0.0f, 0.0f};
        } else {
            direction = Scaled(aim, 1.0f / length);
        }
        pv->velocity = Scaled(direction, speed);
        LocalFromVelocity(o, v, w);
    }
    const int32_t hit = PlayerCollideAndMove(o, v, w);
    if (hit == kPlayerMoveStopped) {
        if (CurrentStage != 31) {
            const int32_t sound = VantuSoundFor(VantuSound::WallCrash, w->kind);
            if (sound >= 0) PlaySoundEffectAt(&o->pos, sound, 0, 0, 0);
        }
        Vibrate(w->playerNumber, 0, 0, 3);
        kit::Go(o, w, 16, 24);
        CrashStar(w->playerNumber);
        EndDash(o, vantu);
    } else if (hit != 0) {
        Vibrate(w->playerNumber, 0, 0, 6);
        kit::Go(o, w, 10, 15);
        EndDash(o, vantu);
        LimitOrZero(&pv->velocity, 2.0f);
        LimitOrZero(&w->localSpeed, 2.0f);
    } else {
        UpdatePlayerSpeedFromVelocity(o, v, w);
    }
    // The after-image of the dash is an effect of its own; not drawn here.
}

// ---- Homing attack ----

int32_t CheckVantuSecondJump(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    const uint8_t action = o->action;
    if (action != 6 && action != 69 && action != 70) return 0;
    if (kit::Buttons(w).aPressed == 0 || (o->flags & kPlayerFlagNoControl) != 0) return 0;
    const bool tilted = std::fabs(Gravity.direction.y) != 1.0f;
    if (!tilted && o->pos.y - w->probes[0].floorHeight <= 8.0f && CurrentStage != 64) return 0;
    StartVantuHomingAttack(vantu, o, v, w);
    o->action = 13;
    if (vantu->homingState == 0) {
        w->motion.requested = 100;
        kit::Clear(o, kPlayerFlagRotatedBody);
    } else {
        kit::Set(o, kPlayerFlagsBallPose);
    }
    VantuAttackSoundAt(w, o, 12297, 12315, 12325);
    return 1;
}

void StartVantuHomingAttack(VantuWork* vantu, ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w) {
    // The homing trail (without upgrade bit 0x8000) is an effect of its own.
    vantu->homingState = -1;
    vantu->actionTimer = 0;
    PlaySoundEffect(w->kind == kVantuKindDouble ? kSoundHomingDouble : kSoundHoming, 0, 0, 0);
    const float speed = (w->upgrades & kPlayerUpgradeSuper) != 0 ? 8.0f : 5.0f;
    const bool noList = !HasNearLists(w) || PlayerNearOtherCount[w->playerNumber] == 0;
    if (CurrentStage == 90 || (noList && FindOtherPlayerOfKind(w->playerNumber) < 0)) {
        w->localSpeed.x = speed;
        vantu->homingState = 1;
        return;
    }
    SteerVantuHomingAttack(o, v, w, vantu);
    if (vantu->homingState != 0) w->localSpeed.x = 5.0f;
}

void SteerVantuHomingAttack(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    if (vantu->homingState >= 1) {
        ++vantu->homingState;
        w->localSpeed.x *= 0.98f;
        CalcPlayerGroundAccel(o, v, w);
        IntegratePlayerSpeed(o, w, v);
        return;
    }
    // Candidates: the other player within 100, then the near objects.
    const ObjectWork* candidate = nullptr;
    VxVector aim{};
    float best = 0.0f;
    const int32_t other = FindOtherPlayerOfKind(w->playerNumber);
    if (other >= 0 && PlayerObjectWorks[other] != nullptr) {
        const ObjectWork* t = PlayerObjectWorks[other];
        const VxVector point = VantuTargetAimPoint(t);
        const VxVector d = {point.x - o->pos.x, point.y - o->pos.y, point.z - o->pos.z};
        const VxVector p = {t->pos.x - o->pos.x, t->pos.y - o->pos.y, t->pos.z - o->pos.z};
        const float d2 = p.x * p.x + p.y * p.y + p.z * p.z;
        if (d2 < 10000.0f && WithinHomingAngle(o, w, d)) {
            candidate = t;
            aim = d;
            best = d2;
        }
    }
    if (HasNearLists(w)) {
        const int p = w->playerNumber;
        const int count = PlayerNearOtherCount[p] > kNearOtherCapacity ? kNearOtherCapacity : PlayerNearOtherCount[p];
        for (int i = 0; i < count; ++i) {
            const CollisionNearEntry& e = PlayerNearOther[p][i];
            if (e.object == nullptr) break;
            const CollisionRecord* record = e.object->collision;
            if (e.object->kind == 10 || record == nullptr || record->shapes == nullptr || record->shapeCount == 0)
                continue;
            if (candidate != nullptr && e.squaredDistance >= best) continue;
            const VxVector point = VantuTargetAimPoint(e.object);
            const VxVector d = {point.x - o->pos.x, point.y - o->pos.y, point.z - o->pos.z};
            if (!WithinHomingAngle(o, w, d)) continue;
            candidate = e.object;
            aim = d;
            best = e.squaredDistance;
        }
    }
    if (candidate == nullptr) {
        vantu->homingState = 1;
        CalcPlayerGroundAccel(o, v, w);
        IntegratePlayerSpeed(o, w, v);
        return;
    }
    int32_t heading = HeadingOf(aim.z, aim.x);
    if (Gravity.direction.y > 0.0f) heading = 0x8000 - heading;
    const bool fast = (w->upgrades & kPlayerUpgradeSuper) != 0;
    if (vantu->actionTimer >= 121 || CurrentStage == 64) o->ang.y = heading;
    else o->ang.y = ApproachAngle(heading, fast ? 4096 : 2048, o->ang.y);
    const float aimLength = VecLength(aim);
    float y = aimLength > 0.0f ? aim.y / aimLength : 0.0f;
    // A target above the player: the first frame flies level.
    const float up = -(aim.x * Gravity.direction.x + aim.y * Gravity.direction.y + aim.z * Gravity.direction.z);
    if (vantu->homingState == -1 && up > 0.0f && (CurrentStage != 64 || up >= 20.0f)) {
        y = 0.0f;
        vantu->homingState = 1;
    }
    const float r = std::sqrt(std::fmax(0.0f, 1.0f - y * y));
    const VxVector direction = {vxCos(o->ang.y) * r, y, vxSin(o->ang.y) * r};
    float speed = fast ? 8.0f : 5.0f;
    if (vantu->actionTimer >= 181) speed *= 0.7f + float(crt::rand()) / 32768.0f * 0.1f;
    PlayerVelocity* pv = PlayerVelocityOf(v);
    pv->velocity = Scaled(direction, speed);
    LocalFromVelocity(o, v, w);
    if (vantu->homingState == -1) vantu->homingState = 0;
}

// ---- Robot double ----

int32_t CheckVantuJetBoost(ObjectWork* o, PlayerVelocityWork*, PlayerWork* w, VantuWork* vantu) {
    if ((o->flags & kPlayerFlagCarrying) != 0) {
        vantu->attackHold = 0;
        return 0;
    }
    const ActionButtonBytes& b = kit::Buttons(w);
    switch (o->action) {
        case 0:
        case 1:
            if (b.actionHeld != 0 && vantu->attackHold > 23) return StartVantuJetBoost(o, w, vantu);
            return 0;
        case 6:
        case 7:
        case 9:
        case 10:
        case 17:
            if (b.actionPressed != 0) {
                vantu->jetTimer = 1;
            } else if (b.actionHeld != 0 && vantu->jetTimer > 0) {
                if (++vantu->jetTimer >= 3) return StartVantuJetBoost(o, w, vantu);
            } else {
                vantu->jetTimer = 0;
            }
            return 0;
        default: vantu->jetTimer = 0; return 0;
    }
}

int32_t StartVantuJetBoost(ObjectWork* o, PlayerWork* w, VantuWork* vantu) {
    kit::Go(o, w, 87, 243);
    kit::Set(o, kPlayerFlagAttacking);
    vantu->actionTimer = 0;
    StartPlayerActionLoopSound(kSoundJet, w->playerNumber, 87);
    if (w->localSpeed.x > w->physics.freeRunSpeed) w->localSpeed.x = w->physics.freeRunSpeed;
    vantu->jetTimer = 0;
    return 1;
}

// ---- The machine's cases and the exec's moves ----

int32_t RunVantuAttackCase(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    switch (o->action) {
        case 3: ChargeCase(o, v, w, vantu); return 1;
        case 4: RollCase(o, v, w, vantu); return 1;
        case 13: HomingCase(o, v, w, vantu); return 1;
        case 59: LightDashCase(o, v, w, vantu); return 1;
        case 60: LightSpeedCase(o, v, w, vantu); return 1;
        case 61:
        case 62:
        case 63:
        case 66:
        case 67:
        case 68: ComboCase(o, v, w, vantu); return 1;
        case 64:
            if (ApplyVantuActionRequest(vantu, o, v, w) != 0 || CheckVantuAttackButton(o, v, w, vantu) != 0) return 1;
            if (w->motion.requested != 94 && w->motion.requested != 16) SetPlayerStandAction(o, w, v);
            return 1;
        case 65:
            if (ApplyVantuActionRequest(vantu, o, v, w) != 0) return 1;
            if (w->motion.requested != 95) SetPlayerStandAction(o, w, v);
            return 1;
        case 69: BounceDownCase(o, v, w, vantu); return 1;
        case 70: BounceUpCase(o, v, w, vantu); return 1;
        case 87: JetCase(o, v, w, vantu); return 1;
        default: return 0;
    }
}

void MoveVantuAttackAction(ObjectWork* o, PlayerVelocityWork* v, PlayerWork* w, VantuWork* vantu) {
    switch (o->action) {
        case 13: SteerVantuHomingAttack(o, v, w, vantu); return;
        case 59: MoveVantuLightDash(w, v, o, vantu); return;
        case 60:
            AlignPlayerToGravityInAir(o, w);
            if (SteerVantuLightSpeedAttack(vantu, v, o, w) == 0) {
                kit::Go(o, w, 10, 15);
                kit::Clear(o, kPlayerFlagsBallPose);
            }
            PlayerCollideAndMove(o, v, w);
            UpdatePlayerSpeedFromVelocity(o, v, w);
            vantu->contactHistory |= 1;
            return;
        default: return;
    }
}
