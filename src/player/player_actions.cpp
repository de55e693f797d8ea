#include "src/player/player_actions.h"

#include <algorithm>
#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/sound/adx.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/land/pathctrl.h"
#include "src/player/player_action_kit.h"
#include "src/player/player_input.h"
#include "src/player/player_effects.h"
#include "src/player/player_hooks.h"
#include "src/player/player_miss.h"
#include "src/player/player_physics.h"
#include "src/player/player_powerup.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"

PlayerDamageRoutine PlayerDamageHook = nullptr;
StageIdleRoutine StageIdleHook = nullptr;
uint8_t VersusRuleByte = 0;

namespace {

constexpr float kCos10 = 0.9848f;
constexpr float kCos25 = 0.906307787f;  // angle 4551
constexpr float kCos45 = 0.707106781f;
// How close a player walks up to the object ahead (the fox pilot's own value
// belongs to its character table, which is not in the tree: the same for all).
constexpr float kApproachDistance = 4.5f;

constexpr uint32_t kJumpButton = 0x4;
constexpr uint32_t kActionButtons = 0x602;

int32_t Angle16(int32_t a) { return int32_t(int16_t(a)); }
int32_t HeadingOf(float y, float x) { return crt::FloatToInt(std::atan2(y, x) * kRadiansToAngleF); }

Task* PlayerTaskOf(const PlayerWork* work) {
    const int p = work->playerNumber;
    return (p >= 0 && p < kPlayerSlotCount) ? PlayerTasks[p] : nullptr;
}

PlayerVelocity* VelocityOf(PlayerVelocityWork* velocity) {
    return velocity != nullptr ? PlayerVelocityOf(velocity) : nullptr;
}

void SetMotion(PlayerWork* work, int16_t motion) { work->motion.requested = motion; }

void SetAction(ObjectWork* object, uint8_t action) { object->action = action; }

void ClearSetterFlags(ObjectWork* object) { object->flags = uint16_t(object->flags & ~kPlayerFlagsActionClear); }

bool IsWalker(const PlayerWork* work) { return work->characterId == 6 || work->characterId == 7; }

// (0, 1, 0) turned by Z and then X: its height is cos Z x cos X.
float UpHeightOfAngles(int32_t angleX, int32_t angleZ) { return vxCos(angleZ) * vxCos(angleX); }

void BodyUp(const ObjectWork* object, VxVector* out) {
    *out = {0.0f, 1.0f, 0.0f};
    VectorToObjectWorld(out, object);
}

void FloorUp(int32_t angleX, int32_t angleZ, VxVector* out) {
    ObjectWork frame{};
    frame.ang = {angleX, 0, angleZ};
    *out = {0.0f, 1.0f, 0.0f};
    VectorToObjectWorld(out, &frame);
}

// The idle motions: base row and the two that follow it.
int32_t IdleBase(int32_t character) {
    switch (character) {
        case 0: return 88;
        case 1: return 176;
        case 5: return 141;
        case 6: return 139;
        default: return 87;
    }
}

// Minus the dot product of the surface up with gravity: 1 on level ground.
float SlopeLevel(const PlayerWork* work) {
    return -(work->surfaceUp.x * Gravity.direction.x + work->surfaceUp.y * Gravity.direction.y +
             work->surfaceUp.z * Gravity.direction.z);
}

// Facing within a quarter turn of the downhill direction, both projected onto
// the slope plane.
bool FacingDownhill(const ObjectWork* object, const PlayerWork* work) {
    const VxVector& n = work->surfaceUp;
    VxVector g = Gravity.direction;
    const float gn = g.x * n.x + g.y * n.y + g.z * n.z;
    g = {g.x - gn * n.x, g.y - gn * n.y, g.z - gn * n.z};
    VxVector f = {1.0f, 0.0f, 0.0f};
    VectorToObjectWorld(&f, object);
    const float fn = f.x * n.x + f.y * n.y + f.z * n.z;
    f = {f.x - fn * n.x, f.y - fn * n.y, f.z - fn * n.z};
    return f.x * g.x + f.y * g.y + f.z * g.z > 0.0f;
}

void PlayAtPlayer(const ObjectWork* object, int32_t effect) { PlaySoundEffectAt(&object->pos, effect, 0, 127, 0); }

void StopVoicesAndPlay(int32_t voice) {
    StopAllVoices();
    PlayVoice(3, voice);
}

// The other player of a two-player game: player 1 for player 0, else player 0.
const PlayerWork* OtherPlayer(const PlayerWork* work) { return PlayerWorks[work->playerNumber == 0 ? 1 : 0]; }

int32_t OtherPlayerKind(const PlayerWork* work) {
    const PlayerWork* other = OtherPlayer(work);
    return other != nullptr ? other->kind : -1;
}

bool PlayerDown(int32_t player) {
    return PlayerWorks[player] != nullptr && (PlayerWorks[player]->status & kPlayerStatusMissed) != 0;
}

void AlignToGravityAxis(ObjectWork* object, PlayerVelocity* v) {
    static const int32_t kAngles[6][2] = {{0, 0x4000}, {0, 0xC000}, {0, 0x8000}, {0, 0}, {0xC000, 0}, {0x4000, 0}};
    const int code = Gravity.axisCode;
    if (code < 0 || code > 5) return;
    object->ang.x = kAngles[code][0];
    object->ang.z = kAngles[code][1];
    if (v != nullptr) {
        v->target.x = kAngles[code][0];
        v->target.z = kAngles[code][1];
    }
}

bool MovesWithGravity(const PlayerVelocity* v) {
    if (v == nullptr) return true;
    const float c[6] = {v->velocity.x, v->velocity.x, v->velocity.y, v->velocity.y, v->velocity.z, v->velocity.z};
    const int code = Gravity.axisCode;
    if (code < 0 || code > 5) return true;
    return (code % 2 == 0) ? c[code] >= -0.00001f : c[code] <= 0.00001f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Small helpers

bool IsPlayerPosing(const ObjectWork* object, const PlayerWork* work) {
    if (object == nullptr || work == nullptr) return false;
    const int p = work->playerNumber;
    return object->action == kPlayerActionScriptedPose && p >= 0 && p < 8 && (TimeStopOwner & (1u << p)) != 0;
}

void PushActionRequest(PlayerWork* work, int32_t action) {
    if (work == nullptr) return;
    work->requests[work->requestCount & 7] = int8_t(action);
    work->requestCount = int8_t(work->requestCount + 1);
}

void DefaultPlayerDamageHook(int32_t player) {
    if (player < 0 || player >= kPlayerSlotCount || PlayerWorks[player] == nullptr) return;
    if (PlayerCalls.scatterRings != nullptr) PlayerCalls.scatterRings(player);
}

// ---------------------------------------------------------------------------
// Ground contact

void UpdatePlayerGroundContact(Task* task, ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    if (object == nullptr || work == nullptr) return;
    PlayerVelocity* v = VelocityOf(velocity);
    work->requestCount = 0;
    work->objectUnder = nullptr;
    const bool withGravity = MovesWithGravity(v);
    if (StageEnded != 1) {
        CollisionHit* kind17 = nullptr;
        if (TimeStopOwner != 1 && object->action != kPlayerActionScriptedPose && task != nullptr)
            kind17 = CollisionNextHitByPartnerKind(task, 17);
        Task* holder = kind17 != nullptr ? kind17->partner : nullptr;
        if (holder != nullptr && holder->objectWork != nullptr) {
            const ObjectWork* t = holder->objectWork;
            ObjectWork frame{};
            frame.ang = {0, t->ang.y, t->ang.z};
            VxLine line{t->pos, {0.0f, 1.0f, 0.0f}};
            VectorToObjectWorld(&line.dir, &frame);
            VxVector nearest{};
            vxPointLineDistance(&line, &nearest, &object->pos);
            VxVector d = {nearest.x - object->pos.x, nearest.y - object->pos.y, nearest.z - object->pos.z};
            if (vxVectorLength(&d) < 5.0f) {
                if ((object->flags & kPlayerFlagOnObject) != 0 && withGravity) {
                    AlignToGravityAxis(object, v);
                    object->flags = uint16_t(object->flags | kPlayerFlagHeld);
                }
            } else {
                vxNormalize(&d);
                if (vxDotProduct(&Gravity.direction, &d) > 0.5f) {
                    object->flags = uint16_t(object->flags | kPlayerFlagHeld);
                    VxVector before = {1.0f, 0.0f, 0.0f};
                    VectorToObjectWorld(&before, object);
                    object->ang.x = Gravity.angleX;
                    object->ang.z = Gravity.angleZ;
                    if (v != nullptr) {
                        v->target.x = Gravity.angleX;
                        v->target.z = Gravity.angleZ;
                    }
                    VxVector after = {1.0f, 0.0f, 0.0f};
                    VectorToObjectWorld(&after, object);
                    if (vxDotProduct(&before, &after) < 0.0f) {
                        object->ang.y += 0x8000;
                        if (v != nullptr) v->target.y += 0x8000;
                    }
                }
            }
        } else {
            bool clear = true;
            if ((object->flags & kPlayerFlagOnObject) != 0 && withGravity && task != nullptr) {
                CollisionHit* enemy = CollisionNextClass23Hit(task);
                if (enemy != nullptr && enemy->partner != nullptr && CollisionNextClass45HitTask(task) == nullptr) {
                    clear = true;
                } else if (CollisionNextHitByPartnerKind(task, 11) != nullptr) {
                    clear = true;
                } else {
                    CollisionHit* rest = CollisionNextRestingOnHit(task);
                    work->objectUnder = rest != nullptr ? rest->partner : nullptr;
                    const CollisionRecord* own = object->collision;
                    const CollisionRecord* under = (work->objectUnder != nullptr && work->objectUnder->objectWork)
                                                       ? work->objectUnder->objectWork->collision
                                                       : nullptr;
                    const bool bothNoPush = own != nullptr && own->shapeCount > 0 && under != nullptr &&
                                            under->shapeCount > 0 &&
                                            (own->shapes[0].flags & kShapeNoPushWhenDamaged) != 0 &&
                                            (under->shapes[0].flags & kShapeNoPushWhenDamaged) != 0;
                    if (!bothNoPush) {
                        AlignToGravityAxis(object, v);
                        object->flags = uint16_t(object->flags | kPlayerFlagHeld);
                        clear = false;
                    }
                }
            }
            if (clear) {
                object->flags = uint16_t(object->flags & ~kPlayerFlagHeld);
                work->objectUnder = nullptr;
            }
        }
    }

    // Floor snap.
    const int p = work->playerNumber & 7;
    const GroundProbe& floor = work->probes[0];
    if ((object->flags & (kPlayerFlagOnGround | kPlayerFlagHeld)) == 0 && object->action != 53 &&
        object->action != kActionPlayMotion &&
        !((work->characterId == 4 || work->characterId == 5) && object->action == 69) && PlayerControlEnabled[p] != 0 &&
        Gravity.direction.y < -0.99999f && object->pos.y - work->physics.gravity <= floor.floorHeight &&
        (floor.floorAttributes & 0x102102u) == 0) {
        VxVector body{}, ground{};
        BodyUp(object, &body);
        FloorUp(floor.floorAngleX, floor.floorAngleZ, &ground);
        const float againstGravity =
            -(body.x * Gravity.direction.x + body.y * Gravity.direction.y + body.z * Gravity.direction.z);
        if (againstGravity >= kCos45 && vxDotProduct(&body, &ground) >= kCos45) {
            if (TimeStopOwner != 1) object->pos.y = floor.floorHeight;
            work->surfaceAttributes = floor.floorAttributes;
            int32_t fx = floor.floorAngleX, fz = floor.floorAngleZ;
            const int32_t dx = std::abs(Angle16(fx - object->ang.x)), dz = std::abs(Angle16(fz - object->ang.z));
            if (dx > 0x4000 && dz < 0x4000) fx += 0x8000;
            else if (dz > 0x4000 && dx < 0x4000) fz += 0x8000;
            object->ang.x = fx;
            object->ang.z = fz;
            if (v != nullptr) {
                v->target.x = fx;
                v->target.z = fz;
            }
            object->flags = uint16_t(object->flags | kPlayerFlagOnGround);
        }
    }

    // Restart request.
    if (object->nextAction == kPlayerActionRestartRequest) {
        object->flags = uint16_t(object->flags & (kPlayerFlagActionRequest | kPlayerFlagsGrounded | 0x00C0));
        work->status = uint16_t(work->status & ~kPlayerStatusRestartClear);
        work->objectUnder = nullptr;
        FinishPlayerMotionBlend(&work->motion);
        work->motion.flags = uint16_t(work->motion.flags | 0x4);
        if (!IsPlayerPosing(object, work)) {
            SetAction(object, kActionStand);
            work->holdTimer = 0;
            SetPlayerStandMotion(object, velocity, work);
        }
        if (work->motion.rows != nullptr) PlayerMotionControlExec(&work->motion);
    }

    // Object-driven pose.
    if ((object->action == 55 || object->action == 57) && object->nextAction == 9 &&
        (work->actionArgument == 54 || (work->actionArgument == 85 && TwoPlayerMode != 0))) {
        SetAction(object, kActionPlayMotion);
        work->localSpeed = {0.0f, 0.0f, 0.0f};
        SetMotion(work, int16_t(work->actionArgument));
        if (v != nullptr) v->velocity = {0.0f, 0.0f, 0.0f};
        ClearSetterFlags(object);
        PlayerImmunityTimer(object) = 0;
    }
}

// ---------------------------------------------------------------------------
// Damage

void ApplyWalkerDamage(ObjectWork* object, PlayerWork* work) {
    if (object == nullptr || work == nullptr) return;
    Task* task = PlayerTaskOf(work);
    float a = 3.0f;
    if (TwoPlayerMode != 0 && VersusRuleByte == 1) {
        a = 0.0f;
    } else if ((work->surfaceAttributes & 0x0400) != 0) {
        a = 3.0f;
    } else {
        const CollisionRecord* record = object->collision;
        const CollisionRecord* last = record != nullptr ? record->lastPartner : nullptr;
        const int32_t otherKind = OtherPlayerKind(work);
        if (last != nullptr && (last->collisionClass == 2 || last->collisionClass == 3)) {
            // The enemy record keeps no damage value of its own: an enemy's
            // hit takes the amount of a hit without a known source.
            a = 3.0f;
        } else if (task != nullptr && CollisionNextHitByPartnerKind(task, 8) != nullptr) {
            a = otherKind == 14 ? 5.88f : 4.9f;
        } else if (task != nullptr && (CollisionNextHitByPartnerKind(task, 10) != nullptr ||
                                       CollisionNextHitByPartnerKind(task, 9) != nullptr)) {
            a = otherKind == 14 ? 3.6f : 3.0f;
        } else if (task != nullptr && CollisionNextHitByPartnerKind(task, 7) != nullptr) {
            a = 1.0f;
        }
    }
    if (work->kind == 14) a *= 0.7f;
    if (OtherPlayerKind(work) == 13) a *= 0.8f;
    PlaySoundEffect(a <= 2.0f ? 0x2014 : 0x2015, 0, 0, 0);
    AddPlayerHealth(work->playerNumber, -a);
    if (work->health <= 0.0f) KillPlayer(work->playerNumber);
}

namespace {

// Whether the attack flag stands: the walkers' own shots and the hits of
// stage 42's enemies do not count.
bool AttackCounts(Task* task, PlayerWork* work) {
    if (task == nullptr) return true;
    if (IsWalker(work)) {
        CollisionHit* enemy = CollisionNextClass23Hit(task);
        const bool enemyHit = enemy != nullptr && enemy->partner != nullptr;
        const bool playerHit = CollisionNextPlayerHit(task) != nullptr;
        if (!enemyHit && !playerHit) {
            Task* last = nullptr;
            CollisionResetHitIterator();
            for (Task* t = CollisionNextClass1HitTask(task); t != nullptr; t = CollisionNextClass1HitTask(task))
                last = t;
            CollisionResetHitIterator();
            if (last != nullptr && last->parent == task) return false;
        }
    }
    if (CurrentStage == 42 &&
        (CollisionNextClass45HitTask(task) != nullptr || CollisionNextClass23HitTask(task) != nullptr))
        return false;
    return true;
}

int32_t WalkerLowVoice(int32_t kind, bool low) {
    switch (kind) {
        case 13: return low ? 2691 : 2690;
        case 14: return low ? 2702 : 2701;
        case 6: return low ? 1663 : 1661;
        case 7: return low ? 1662 : 1660;
        default: return -1;
    }
}

int32_t OpponentLowVoice(int32_t kind) {
    switch (CurrentStage) {
        case 19: return kind == 0 ? 2239 : kind == 1 ? 2215 : -1;
        case 42: return kind == 0 ? 2249 : kind == 1 ? 2226 : -1;
        case 33: return kind == 4 ? 2110 : kind == 5 ? 2197 : -1;
        default: return -1;
    }
}

int32_t MissVoice(int32_t kind) {
    static const int16_t kVoices[16] = {1567, 1564, 1677, 1676, 1300, 1301, 1677, 1676,
                                        2667, 1567, 1564, -1,   -1,   -1,   -1,   2717};
    return (kind >= 0 && kind < 16) ? kVoices[kind] : -1;
}

int32_t OpponentMissVoice(int32_t kind) {
    const int s = CurrentStage;
    switch (kind) {
        case 0: return s == 19 ? 2242 : s == 42 ? 2252 : -1;
        case 1: return s == 19 ? 2218 : s == 42 ? 2227 : -1;
        case 4: return 2111;
        case 5: return 2198;
        case 6: return s == 20 ? 2265 : s == 29 ? 2273 : -1;
        case 7: return s == 20 ? 2073 : s == 29 ? 2082 : -1;
        default: return -1;
    }
}

int32_t OpponentHitVoice(int32_t kind, float h) {
    const int s = CurrentStage;
    switch (kind) {
        case 0:
            if (s == 19) return h > 2.0f ? 2237 : 2238;
            if (s == 42) return h > 2.0f ? 2237 : 2248;
            return -1;
        case 1:
            if (s == 19) return h > 2.0f ? 2213 : 2214;
            if (s == 42) return h > 2.0f ? 2213 : 2225;
            return -1;
        case 4: return h >= 3.0f ? 2108 : 2109;
        case 5: return h >= 3.0f ? 2195 : 2196;
        case 6:
            if (s == 20) return h > 6.0f ? 2260 : 2261;
            if (s == 29) return h > 6.0f ? 2260 : 2271;
            return -1;
        case 7: return h > 6.0f ? 2068 : 2069;
        default: return -1;
    }
}

int32_t HurtSound(int32_t kind) {
    static const int32_t kSounds[16] = {0x300B, 0x301D, 0x3005, 0x300F, 0x300A, 0x301B, 0x3005, 0x300F,
                                        0x3026, 0x300B, 0x301D, -1,     -1,     0x3017, 0x301D, 0x3027};
    return (kind >= 0 && kind < 16) ? kSounds[kind] : -1;
}

// The thrown-by-a-player knock-away: the player is sent from the hitter at
// 8.0 and loses control for 60 frames.
void KnockAwayFromHitter(ObjectWork* object, PlayerWork* work, Task* hitter, PlayerVelocity* v) {
    if (hitter == nullptr || hitter->objectWork == nullptr) return;
    VxVector d = {object->pos.x - hitter->objectWork->pos.x, object->pos.y - hitter->objectWork->pos.y,
                  object->pos.z - hitter->objectWork->pos.z};
    if (vxNormalize(&d) == 0.0f) return;
    SetPlayerAnglesToVector(work->playerNumber, -d.x, 0.0f, -d.z);
    const VxVector w = {8.0f * d.x, 8.0f * d.y, 8.0f * d.z};
    if (v != nullptr) v->velocity = w;
    VxVector local = w;
    VectorToObjectLocal(&local, object);
    work->localSpeed = local;
    work->noControlTimer = 60;
    SetAction(object, kActionKnockedAway);
    SetMotion(work, 24);
}

}  // namespace

int32_t CheckPlayerDamage(ObjectWork* object, PlayerWork* work) {
    if (object == nullptr || work == nullptr) return 0;
    if (StageEnded == 1 || object->kind == 2) return 0;
    if (object->action >= 55 && object->action <= 57) return 0;
    const int32_t p = work->playerNumber;
    if (p < 0 || p >= kPlayerSlotCount) return 0;
    Task* task = PlayerTasks[p];
    PlayerVelocity* v = VelocityOf(PlayerVelocityWorks[p]);

    bool hit = false;
    if ((object->flags & kPlayerFlagDamaged) != 0) {
        hit = AttackCounts(task, work);
        if (!hit) object->flags = uint16_t(object->flags & ~kPlayerFlagDamaged);
    }
    if (!hit && (work->surfaceAttributes & 0x0400) != 0) {
        const CollisionRecord* record = object->collision;
        const bool shielded =
            record != nullptr && record->shapeCount > 0 && (record->shapes[0].strength & 0x0C) == 0x0C;
        hit = !shielded;
    }
    if (!hit) return 0;

    // Hit taken.
    PlayerImmunityTimer(object) = 120;
    VibrateDecay(CurrentStage == 66 ? 0 : p, 7, 59, 24);
    if ((work->upgrades & kPlayerUpgradeSuper) != 0) {
        work->localSpeed.x *= 0.5f;
        return 0;
    }
    if ((work->status & kPlayerStatusMissed) != 0) return 0;
    if (object->action != 56) {
        SetAction(object, kActionHurt);
        const bool byShapes = task != nullptr && (CollisionNextHitByPartnerKind(task, 8) != nullptr ||
                                                  CollisionNextHitByPartnerKind(task, 10) != nullptr ||
                                                  CollisionNextHitByPartnerKind(task, 9) != nullptr);
        if (work->kind != 14 || byShapes) SetMotion(work, 21);
        object->flags = uint16_t(object->flags & ~kPlayerFlagDamaged);
        work->localSpeed.y = work->physics.jumpSpeed;
        work->localSpeed.x = -work->physics.jogSpeed;
    }
    ClearSetterFlags(object);
    CollisionHit* thrown = task != nullptr ? CollisionNextHitByPartnerKind(task, 7) : nullptr;
    if (thrown != nullptr && thrown->partner != nullptr) {
        Task* hitter = thrown->partner;
        const int32_t hitterPlayer = GetPlayerNumberOfTask(hitter);
        const bool scientistWalker = hitterPlayer >= 0 && hitterPlayer < kPlayerSlotCount &&
                                     PlayerWorks[hitterPlayer] != nullptr &&
                                     PlayerWorks[hitterPlayer]->characterId == 7;
        // The hit stars and the powder puff are effects of the character
        // effects module; the knock-away is the player's own.
        if (!scientistWalker) KnockAwayFromHitter(object, work, hitter, v);
    }

    // A barrier takes the hit.
    if ((work->status & (kPlayerStatusNBarrier | kPlayerStatusTBarrier)) != 0) {
        work->status = uint16_t(work->status & ~(kPlayerStatusNBarrier | kPlayerStatusTBarrier));
        return 1;
    }

    if (PlayerDamageHook != nullptr) PlayerDamageHook(p);
    else if (PlayerCalls.stageRingLoss == nullptr || !PlayerCalls.stageRingLoss(p)) DefaultPlayerDamageHook(p);
    if (p < 2)
        for (uint8_t& level : SpecialReady[p]) level = 0;

    bool voiced = false;
    if (IsWalker(work)) {
        const float before = work->health;
        ApplyWalkerDamage(object, work);
        const float after = work->health;
        if (object->kind != 3 && after > 0.0f) {
            int32_t voice = -1;
            if (before > 3.0f && after <= 3.0f) voice = WalkerLowVoice(work->kind, true);
            else if (before > 6.0f && after <= 6.0f) voice = WalkerLowVoice(work->kind, false);
            if (voice >= 0) {
                PlayVoice(2, voice);
                voiced = true;
            }
        } else if (object->kind == 3 && (CurrentStage == 20 || CurrentStage == 29) && before >= 5.0f && after < 5.0f) {
            int32_t voice = -1;
            if (CurrentStage == 29) voice = work->kind == 6 ? 2272 : work->kind == 7 ? 2081 : -1;
            else voice = work->kind == 6 ? 2264 : work->kind == 7 ? 2072 : -1;
            if (voice >= 0) {
                StopVoicesAndPlay(voice);
                voiced = true;
            }
        }
    } else if (object->kind == 3) {
        const float before = work->health;
        work->health = std::fmax(before - 1.0f, 0.0f);
        if (work->health <= 0.0f) {
            KillPlayer(p);
        } else if (before > 1.0f && work->health <= 1.0f) {
            const int32_t voice = OpponentLowVoice(work->kind);
            if (voice >= 0) {
                StopVoicesAndPlay(voice);
                voiced = true;
            }
        }
    }

    const bool missRequested = (object->flags & kPlayerFlagActionRequest) != 0 && object->nextAction == 37;
    const bool opponentOut = object->kind == 3 && work->health <= 0.0f && !PlayerDown(0);
    if (missRequested || opponentOut) {
        DropPlayerCarriedObject(object, work);
        if (!voiced) {
            if (object->kind != 3) {
                const int32_t voice = MissVoice(work->kind);
                if (voice >= 0) PlayVoice(2, voice);
            } else {
                const int32_t voice = OpponentMissVoice(work->kind);
                if (voice >= 0) StopVoicesAndPlay(voice);
            }
        }
        if (!(object->kind == 3 && work->health > 0.0f)) {
            SetAction(object, kActionMiss);
            SetMotion(work, 59);
            ClearSetterFlags(object);
        }
        return 1;
    }
    if (!voiced) {
        if (object->kind == 3) {
            const int32_t voice = OpponentHitVoice(work->kind, work->health);
            if (voice >= 0) StopVoicesAndPlay(voice);
        } else {
            const int32_t sound = HurtSound(work->kind);
            if (sound >= 0) PlaySoundEffect(sound, 0, 0, 0);
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Ledges

int32_t CheckPlayerLedge(PlayerWork* work, ObjectWork* object) {
    if (work == nullptr || object == nullptr) return 0;
    if (!(Gravity.direction.y < -0.99999f)) return 0;
    if ((object->flags & kPlayerFlagRotatedBody) != 0) return 0;
    const GroundProbe& wall = work->probes[1];
    if ((wall.floorAttributes & 0x9003282u) != 0) return 0;
    if (work->characterId == 3) return 0;
    const float reach = object->pos.y + work->physics.bodyHeight - (work->characterId == 2 ? 5.0f : 3.0f);
    if (!(wall.floorHeight >= reach && wall.floorHeight <= reach + 4.0f)) return 0;
    if (!(UpHeightOfAngles(wall.floorAngleX, wall.floorAngleZ) >= kCos10)) return 0;
    if (!(object->pos.y - work->probes[0].floorHeight >= 5.0f)) return 0;
    return 1;
}

int32_t CanPlayerGrabLedge(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity) {
    if (CheckPlayerLedge(work, object) == 0) return 0;
    const PlayerVelocity* v = VelocityOf(velocity);
    if (v != nullptr && v->velocity.y > 0.0f) return 0;
    if (work->noControlTimer != 0) return 0;
    const int32_t stick = GetWallVsStickClass(work, object);
    if (stick > 2) return 1;
    return (stick == 0 && GetWallVsFacingClass(work, object) > 2) ? 1 : 0;
}

void StartPlayerLedgeHang(PlayerWork* work, PlayerVelocityWork* velocity, ObjectWork* object) {
    if (work == nullptr || object == nullptr) return;
    PlayerVelocity* v = VelocityOf(velocity);
    const VxVector n = work->wallNormal;
    const int32_t heading = HeadingOf(-n.z, -n.x);
    object->ang.y = heading;
    if (v != nullptr) v->target.y = heading;
    const int id = work->characterId;
    if (id == 3) return;
    const float o = work->physics.bodyRadius * (id == 2 ? 0.7f : 0.65f);
    const float top = work->probes[1].floorHeight;
    object->pos.x -= o * n.x;
    object->pos.z -= o * n.z;
    object->pos.y = top - o * n.y - (id == 2 ? work->physics.bodyHeight - 4.0f : work->physics.bodyHeight);
    work->localSpeed = {0.0f, 0.0f, 0.0f};
    if (v != nullptr) v->velocity = {0.0f, 0.0f, 0.0f};
    SetAction(object, kActionLedgeHang);
    SetMotion(work, 62);
    switch (work->kind) {
        case 0:
        case 4: PlayAtPlayer(object, 0x3003); break;
        case 1: PlayAtPlayer(object, 0x3015); break;
        case 5: PlayAtPlayer(object, 0x3014); break;
        case 15: PlayAtPlayer(object, 0x3020); break;
        case 2: PlayVoice(2, 1719); break;
        case 3: PlayVoice(2, 1716); break;
        case 8: PlayVoice(2, 2665); break;
        default: break;
    }
}

void MovePlayerOntoLedge(ObjectWork* object, PlayerWork* work) {
    if (object == nullptr || work == nullptr) return;
    const float f = work->characterId == 2 ? 3.76f : work->characterId == 3 ? 4.34f : 3.12f;
    VxVector move = {f, work->probes[1].floorHeight - object->pos.y, 0.0f};
    VectorToObjectWorld(&move, object);
    object->pos.x += move.x;
    object->pos.y += move.y;
    object->pos.z += move.z;
}

int32_t CheckPlayerLedgeHangInput(PlayerWork* work, ObjectWork* object) {
    if (work == nullptr || object == nullptr) return 0;
    if (object->action == kActionLedgeClimb) return 0;
    const ControlRecord& control = ControlRecords[work->playerNumber & 7];
    if ((object->flags & kPlayerFlagNoControl) == 0 && (control.pressed & kJumpButton) != 0) {
        SetAction(object, kActionLedgeClimb);
        SetMotion(work, 64);
        return 1;
    }
    switch (GetWallVsStickClass(work, object)) {
        case 1:
        case 2:
            SetAction(object, kActionFall);
            SetMotion(work, 15);
            work->noControlTimer = 4;
            return 1;
        case 3:
        case 4:
            SetAction(object, kActionLedgeClimb);
            SetMotion(work, 63);
            return 1;
        default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Standing and running motions

void SetPlayerStandAction(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity) {
    if (object == nullptr || work == nullptr || IsPlayerPosing(object, work)) return;
    SetAction(object, kActionStand);
    work->holdTimer = 0;
    SetPlayerStandMotion(object, velocity, work);
}

void SetPlayerStandMotion(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    if (object == nullptr || work == nullptr) return;
    const int16_t requested = work->motion.requested;
    switch (requested) {
        case 16:
        case 17:
        case 26:
        case 27:
        case 63:
        case 64: return;
        default: break;
    }
    if ((work->characterId == 4 || work->characterId == 5) && requested == 116) return;
    const int32_t base = IdleBase(work->characterId);
    const float s = SlopeLevel(work);
    if (s > kCos25 || (work->surfaceAttributes & 0x0100) != 0) {
        if (work->characterId == 5 && StageIdleHook != nullptr && StageIdleHook(work) != 0) {
            SetMotion(work, 216);
        } else {
            const int16_t m = work->motion.requested;
            const bool idle = m >= base && m <= base + 2;
            if (!((m >= 0 && m <= 3) || idle)) {
                SetMotion(work, 0);
            } else if (m == 1 && work->holdTimer > 180) {
                work->holdTimer = 0;
                SetMotion(work, 0);
            } else if (work->holdTimer >= 901) {
                const int32_t i = int32_t(float(crt::rand()) / 32768.0f * 1.99f);
                work->holdTimer = 0;
                SetMotion(work, int16_t(base + i));
                PlayIdleVoice(work, i);
                work->motion.next = 0;
            }
        }
    } else if (s > kCos45) {
        const PlayerVelocity* v = VelocityOf(velocity);
        const int32_t target = v != nullptr ? v->target.y : object->ang.y;
        if (std::abs(Angle16(object->ang.y - target)) <= 512) {
            SetMotion(work, FacingDownhill(object, work) ? 5 : 4);
        } else {
            work->motionSpeed = 0.1f;
            SetMotion(work, 6);
        }
    }
    // The hold timer: every frame below the idle motions and above them, every
    // other frame within them.
    const int16_t m = work->motion.requested;
    if (m < base || m > base + 2 || (SessionLogicSteps & 1u) != 0) work->holdTimer = int16_t(work->holdTimer + 1);
}

void SetPlayerSlopeStandMotion(ObjectWork* object, PlayerWork* work) {
    if (object == nullptr || work == nullptr) return;
    const int16_t requested = work->motion.requested;
    if (requested == 34 || requested == 48 || requested == 79) return;
    const float s = SlopeLevel(work);
    if (s > kCos25) {
        if (requested != 35) SetMotion(work, 35);
        return;
    }
    if ((work->surfaceAttributes & 0x0100) != 0) return;
    if (s > kCos45) SetMotion(work, FacingDownhill(object, work) ? 37 : 36);
}

void SetPlayerRunMotion(PlayerWork* work, ObjectWork* object) {
    if (work == nullptr || object == nullptr) return;
    const int16_t requested = work->motion.requested;
    if (requested == 26 || requested == 27 || requested == 34) return;
    const PlayerPhysicsParams& w = work->physics;
    const float forward = work->localSpeed.x;
    const float v = work->speedOverflow * 5.0f + forward;
    if (player_kit::Carrying(object)) {
        SetMotion(work, v > w.jogSpeed ? 32 : 38);
    } else if (v > w.topSpeedBand) {
        SetMotion(work, 10);
    } else if (v > w.runSpeed) {
        SetMotion(work, 9);
    } else if (v > w.jogSpeed) {
        SetMotion(work, 8);
    } else if (v > w.walkSpeed) {
        SetMotion(work, 7);
    } else {
        SetMotion(work, 6);
    }
    // The lean: toward four times the turn of the last three frames.
    int32_t target = 0;
    VxAngle3 before{};
    if (forward >= w.jogSpeed && GetPlayerHistoryAngles(work->playerNumber, 3, &before)) {
        target = 4 * Angle16(before.y - object->ang.y);
        target = std::max(-7424, std::min(7424, target));
    }
    int32_t lean = int32_t(work->actionWord1);
    lean += Angle16(target - lean) / 4;
    work->actionWord1 = uint32_t(lean);
    work->motionSpeed = work->speedOverflow * 20.0f + forward;
}

void SetPlayerActionOnLanding(ObjectWork* object, PlayerWork* work) {
    if (object == nullptr || work == nullptr) return;
    if (work->localSpeed.x <= 0.0f) {
        SetAction(object, kActionStand);
        work->holdTimer = 0;
    } else {
        SetAction(object, kActionRun);
    }
    SetMotion(work, 26);
    object->flags = uint16_t(object->flags & ~kPlayerFlagsBallPose);
}

// ---------------------------------------------------------------------------
// Stopping and falling

int32_t CheckPlayerStop(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity) {
    if (object == nullptr || work == nullptr) return 0;
    if (HasUsableStick(object, work)) return 0;
    if (work->localSpeed.x != 0.0f) return 0;
    if (!player_kit::Carrying(object)) {
        SetPlayerStandAction(object, work, velocity);
        return 1;
    }
    const int32_t capability = GetPlayerContactObjectFlags(work, object);
    if ((capability & 0x0800) != 0) {
        SetAction(object, 23);
        SetMotion(work, 44);
    } else if ((capability & 0x0400) != 0) {
        SetAction(object, 22);
        SetMotion(work, 44);
    } else {
        SetAction(object, 21);
        SetMotion(work, 35);
    }
    return 1;
}

namespace {

int32_t CarriedCapability(PlayerWork* work, ObjectWork* object) {
    if (work->carriedObject == nullptr || work->carriedObject->objectWork == nullptr) return 0;
    return GetCarryObjectClass(work->carriedObject->objectWork, work, object);
}

void PlayEdgeStopSound(const ObjectWork* object, const PlayerWork* work) {
    switch (work->kind) {
        case 0:
        case 4:
        case 6: PlayAtPlayer(object, 0x3002); break;
        case 1:
        case 13: PlayAtPlayer(object, 0x3014); break;
        case 5: PlayAtPlayer(object, 0x3013); break;
        case 7: PlayAtPlayer(object, 0x300C); break;
        case 14: PlayAtPlayer(object, 0x301A); break;
        case 15: PlayAtPlayer(object, 0x3022); break;
        case 2: PlayVoice(2, 1631); break;
        case 3: PlayVoice(2, 1630); break;
        case 8: PlayVoice(2, 2674); break;
        default: break;
    }
}

}  // namespace

int32_t CheckPlayerFall(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work) {
    if (object == nullptr || work == nullptr) return 0;
    if ((object->flags & (kPlayerFlagOnGround | kPlayerFlagHeld)) != 0) return 0;
    const int p = work->playerNumber & 7;
    const int id = work->characterId;
    const bool runningAction =
        object->action == kActionRun || ((id == 0 || id == 1) && object->action >= 60 && object->action <= 68);
    const VxVector& n = work->wallNormal;
    const bool noWall = n.x == 0.0f && n.y == 0.0f && n.z == 0.0f;
    if (PlayerControlEnabled[p] != 0 && (work->previousSurfaceAttributes & 0x8000000u) == 0 && !IsWalker(work) &&
        runningAction && work->noControlTimer == 0 && vxDotProduct(&work->surfaceUp, &Gravity.direction) < -kCos10 &&
        work->localSpeed.x >= work->physics.walkSpeed && noWall) {
        const GroundProbe& floor = work->probes[0];
        const bool high = (Gravity.direction.y < -0.99999f && object->pos.y - 60.0f >= floor.floorHeight) ||
                          (Gravity.direction.y > 0.99999f && floor.aboveHeight - object->pos.y >= 60.0f);
        if (high && (floor.floorAttributes & 0x2002u) == 0) {
            SetAction(object, kActionEdgeStop);
            SetMotion(work, 61);
            ClearPlayerSpeed(work, velocity);
            const int back = IsWalker(work) ? 3 : 2;
            VxVector pos{};
            VxAngle3 ang{};
            if (GetPlayerHistoryPosition(p, back, &pos)) object->pos = pos;
            if (GetPlayerHistoryAngles(p, back, &ang)) object->ang = ang;
            work->holdTimer = 0;
            PlayEdgeStopSound(object, work);
        } else {
            SetAction(object, kActionFall);
            SetMotion(work, 15);
        }
        return 1;
    }
    if ((object->flags & kPlayerFlagRotatedBody) != 0) {
        SetAction(object, kActionRotatedFall);
        return 1;
    }
    if (player_kit::Carrying(object) && (CarriedCapability(work, object) & 0x0200) != 0) {
        SetAction(object, 28);
        SetMotion(work, 47);
        return 1;
    }
    if (player_kit::Carrying(object)) DropPlayerCarriedObject(object, work);
    SetAction(object, kActionFall);
    SetMotion(work, 15);
    return 1;
}

void SetPlayerFallAction(PlayerWork* work, ObjectWork* object) {
    if (object == nullptr) return;
    SetAction(object, kActionFall);
    if (work != nullptr) {
        SetMotion(work, 15);
        work->localSpeed = {0.0f, 0.0f, 0.0f};
        work->motionSpeed = 0.0f;
    }
    object->flags = uint16_t(object->flags & ~kPlayerFlagsBallPose);
}

// ---------------------------------------------------------------------------
// Walls

int32_t CheckPlayerPushWall(PlayerWork* work, int32_t, ObjectWork* object) {
    if (work == nullptr || object == nullptr) return 0;
    const int32_t c = GetStickVsNormalClass(object, work);
    if (c == 0) return 0;
    // A pole or handle in hand (kind 13): the carried object's class while
    // carrying, else the attached one's, since holding a pole attaches it
    // without carrying it.
    if ((GetPlayerContactObjectFlags(work, object) & 0x0800) != 0) {
        SetAction(object, 34);
        SetMotion(work, 41);
        if (work->characterId == 2) PlayVoice(2, 1731);
        else if (work->characterId == 3) PlayVoice(2, 1728);
        return 1;
    }
    if (c == 4) {
        SetAction(object, kActionPushWall);
        SetMotion(work, 19);
    } else {
        SetAction(object, 32);
        SetMotion(work, 40);
    }
    return 1;
}

void SetPlayerPushWallAction(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity) {
    if (work == nullptr || object == nullptr) return;
    SetAction(object, kActionPushWall);
    SetMotion(work, 19);
    ClearSetterFlags(object);
    VxVector n{};
    if (GetDirectionFromAttachedObject(work, object, &n) == 0) {
        const CollisionRecord* record = object->collision;
        if (work->attachedObject != nullptr || record == nullptr || (record->flags & kCollisionSide) == 0) return;
        n = record->contactNormal;
    }
    int32_t heading = 0;
    const VxVector& g = Gravity.direction;
    if (g.y != 0.0f) {
        heading = HeadingOf(-n.z, g.y < 0.0f ? n.x : -n.x);
    } else if (g.x != 0.0f) {
        // Gravity along x: the plane across it holds y and z.
        heading = HeadingOf(-n.z, g.x < 0.0f ? n.y : -n.y);
    } else {
        // Gravity along z: the plane across it holds x and y.
        heading = HeadingOf(g.z < 0.0f ? -n.y : n.y, n.x);
    }
    PlayerVelocity* v = VelocityOf(velocity);
    if (v != nullptr) v->target.y = heading;
}

// ---------------------------------------------------------------------------
// Carrying

void StartPlayerCarryAction22(PlayerWork* work, ObjectWork* object) {
    if (work == nullptr || object == nullptr) return;
    SetAction(object, 22);
    SetMotion(work, 43);
    ClearSetterFlags(object);
    Task* carried = work->attachedObject;
    if (carried == nullptr && object->collision != nullptr && object->collision->lastPartner != nullptr)
        carried = object->collision->lastPartner->owner;
    work->carriedObject = carried;
    object->flags = uint16_t(object->flags | kPlayerFlagCarrying);
}

int32_t EndPlayerCarryState(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity) {
    if (object == nullptr || work == nullptr) return 0;
    if (player_kit::Carrying(object)) return 0;
    if ((object->flags & (kPlayerFlagOnGround | kPlayerFlagHeld)) != 0) {
        SetPlayerStandAction(object, work, velocity);
    } else {
        SetAction(object, kActionFall);
        SetMotion(work, 15);
    }
    if (work->carriedObject != nullptr) {
        if (work->carriedObject->objectWork != nullptr)
            work->carriedObject->objectWork->flags = uint16_t(work->carriedObject->objectWork->flags & ~kObjectHeld);
        work->carriedObject = nullptr;
    }
    return 1;
}

void PlaceCarriedObjectInFront(PlayerWork* work, ObjectWork* carried, ObjectWork* object) {
    if (work == nullptr || carried == nullptr || object == nullptr) return;
    const CollisionRecord* record = carried->collision;
    if (record == nullptr || record->shapes == nullptr || record->shapeCount < 2) return;
    const CollisionShape& shape = record->shapes[1];
    const float r = shape.a + (work->characterId == 3 ? 5.0f : work->physics.bodyRadius);
    VxVector centre{};
    CollisionShapeCenter(carried, &shape, &centre);
    const float dx = centre.x - object->pos.x, dz = centre.z - object->pos.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    if (!(d < r) || d == 0.0f) return;
    const float push = r - d;
    carried->pos.x += dx / d * push;
    carried->pos.z += dz / d * push;
}

void DropCarriedObjectAndStand(ObjectWork* object, PlayerWork* work, PlayerVelocityWork* velocity) {
    if (object == nullptr || work == nullptr) return;
    DropPlayerCarriedObject(object, work);
    SetPlayerStandAction(object, work, velocity);
}

int32_t CountPlayerCarryCharge(PlayerWork* work, ObjectWork* object) {
    if (work == nullptr || object == nullptr) return 0;
    const ControlRecord& control = ControlRecords[work->playerNumber & 7];
    if ((control.held & kActionButtons) == 0) {
        work->holdTimer = 0;
        return 0;
    }
    const Task* carried = work->carriedObject;
    if (carried == nullptr || carried->objectWork == nullptr || carried->objectWork->kind != 10) return 0;
    if (!HasUsableStick(object, work)) {
        if (work->holdTimer >= 60) work->holdTimer = int16_t(work->holdTimer + 1);
        return work->holdTimer > 120 ? 1 : 0;
    }
    work->holdTimer = 0;
    return 1;
}

int32_t CountPlayerButtonHold(PlayerWork* work, ObjectWork* object) {
    if (work == nullptr || object == nullptr) return 0;
    const ControlRecord& control = ControlRecords[work->playerNumber & 7];
    if (work->holdTimer != 0) {
        if ((control.held & kActionButtons) != 0) {
            work->holdTimer = int16_t(work->holdTimer - 1);
            if (work->holdTimer == -1) {
                work->holdTimer = 60;
                return 1;
            }
            return 0;
        }
        work->holdTimer = 0;
        return 1;
    }
    return HasUsableStick(object, work) ? 0 : 1;
}

int32_t UpdatePlayerHangIdle(PlayerVelocityWork* velocity, PlayerWork* work, ObjectWork* object) {
    if (work == nullptr || object == nullptr) return 0;
    KeepPlayerAtAttachRadius(velocity, object, work);
    const int16_t before = work->holdTimer;
    work->holdTimer = int16_t(work->holdTimer + 1);
    const ControlRecord& control = ControlRecords[work->playerNumber & 7];
    const bool pressed = (control.pressed & 0x402) != 0 && (PreviousHeld(control) & 0x402) == 0;
    if ((before >= 300 || pressed) && work->motion.requested == 70) {
        SetMotion(work, 71);
        work->motion.next = 0;
    }
    if (work->motion.requested == 0 && !IsPlayerPosing(object, work)) {
        SetAction(object, kActionStand);
        work->holdTimer = 0;
        SetPlayerStandMotion(object, velocity, work);
    }
    return 0;
}

int32_t ApproachObjectAhead(PlayerWork* work, ObjectWork* object, PlayerVelocityWork* velocity) {
    if (work == nullptr || object == nullptr) return 0;
    if (work->holdTimer < 60) work->holdTimer = int16_t(work->holdTimer + 1);
    Task* task = PlayerTaskOf(work);
    Task* ahead = task != nullptr ? CollisionNearestKindHitAhead(task, object->ang.y) : nullptr;
    if (ahead == nullptr || ahead->objectWork == nullptr) return 0;
    const VxVector& at = ahead->objectWork->pos;
    const ControlRecord& control = ControlRecords[work->playerNumber & 7];
    const bool held = (control.held & 0x402) != 0;
    if (std::fabs(at.y - object->pos.y) > 1.499f || (!held && work->holdTimer >= 60)) return 0;
    if (work->holdTimer >= 60) return 1;
    const float dx = at.x - object->pos.x, dz = at.z - object->pos.z;
    const int32_t direction = HeadingOf(dz, dx);
    PlayerVelocity* v = VelocityOf(velocity);
    if (v != nullptr) v->target.y += std::clamp(Angle16(direction - v->target.y), -2048, 2048);
    object->ang.y += std::clamp(Angle16(direction - object->ang.y), -3072, 3072);
    const float distance = std::sqrt(dx * dx + dz * dz);
    const float excess = distance - kApproachDistance;
    if (excess > 0.0f && distance > 0.0f) {
        const float step = excess > 1.0f ? 1.0f : excess;
        object->pos.x += dx / distance * step;
        object->pos.z += dz / distance * step;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Offered actions and requests

int32_t PushPlayerUpgradeAction(PlayerWork* work) {
    if (work == nullptr) return 0;
    uint32_t last = 0;
    switch (work->characterId) {
        case 0: last = 0x20; break;
        case 1: last = 0x80000; break;
        case 4: last = 0x4000; break;
        case 5: last = 0x10000000; break;
        case 6: last = 0x200; break;
        case 7: last = 0x1000000; break;
        default: break;
    }
    const int offered = work->offeredAction;
    if (last == 0 || (work->upgrades & last) == 0) {
        if (offered == 45 || offered == 48) {
            PushActionRequest(work, 48);
            return 1;
        }
        return 0;
    }
    if (offered == 46 || offered == 45) {
        PushActionRequest(work, offered);
        return 1;
    }
    return 0;
}

int32_t QueuePlayerContactActions(PlayerWork* work, ObjectWork* object) {
    if (work == nullptr || object == nullptr) return 0;
    if ((object->flags & (kPlayerFlagOnGround | kPlayerFlagHeld)) == 0 || player_kit::Carrying(object)) return 0;
    const int action = object->action;
    if (action >= 18 && action <= 58) return 0;
    if ((work->characterId == 4 || work->characterId == 5) && action >= 61 && action <= 76) return 0;
    const GroundProbe& floor = work->probes[0];
    if (CurrentStage != 90 && (floor.aboveAttributes & 0x0002) != 0 && floor.aboveHeight - floor.floorHeight > 7.0f)
        return 0;
    const int32_t f = GetPlayerContactObjectFlags(work, object);
    if (f == 0) return 0;
    const int32_t direction = GetSurfaceDirectionClass(work, object);
    if (direction < 1 || direction > 4) return 0;
    Task* task = PlayerTaskOf(work);
    int32_t queued = 0;
    if ((f & 0x0400) != 0) {
        PushActionRequest(work, 22);
        queued = 1;
    }
    if ((f & 0x0200) != 0) {
        Task* ahead = task != nullptr ? CollisionNearestKindHitAhead(task, object->ang.y) : nullptr;
        const bool near = ahead != nullptr && ahead->objectWork != nullptr &&
                          std::fabs(ahead->objectWork->pos.y - object->pos.y) <= 1.499f;
        if (near) PushActionRequest(work, 43);
        const bool other = near ||
                           (task != nullptr && CollisionNearestClass9HitAhead(task, object->ang.y) != nullptr) ||
                           IsPlayerHoldingKind10Object(object, work) != 0;
        PushActionRequest(work, other ? 19 : 41);
        queued = 1;
    }
    if ((f & 0x0800) != 0) {
        PushActionRequest(work, 23);
        queued = 1;
    }
    if ((f & 0x1000) != 0) {
        PushActionRequest(work, 49);
        queued = 1;
    }
    return queued;
}

int32_t QueuePlayerCarryReleaseAction(ObjectWork* object, PlayerWork* work) {
    if (object == nullptr || work == nullptr || !player_kit::Carrying(object)) return 0;
    if ((CarriedCapability(work, object) & 0x0200) == 0) return 0;
    if ((object->flags & (kPlayerFlagOnGround | kPlayerFlagHeld)) == 0) {
        PushActionRequest(work, 33);
        return 1;
    }
    const ObjectWork* carried = work->carriedObject->objectWork;
    const CollisionRecord* record = carried != nullptr ? carried->collision : nullptr;
    const bool kind6 =
        record != nullptr && record->shapes != nullptr && record->shapeCount > 0 && record->shapes[0].kind == 6;
    PushActionRequest(work, (kind6 || work->localSpeed.x >= work->physics.walkSpeed) ? 26 : 20);
    return 1;
}

// ---------------------------------------------------------------------------
// Other setters

namespace {

void LimitForwardToWalk(PlayerWork* work) {
    if (work->localSpeed.x > work->physics.walkSpeed) work->localSpeed.x = work->physics.walkSpeed;
}

bool NearObjectsListed(const PlayerWork* work) {
    const int p = work->playerNumber;
    if (CurrentStage == 90 || p < 0 || p > 1) return false;
    return PlayerNearKind17Count[p] + PlayerNearOtherCount[p] > 0;
}

}  // namespace

void SetPlayerAction19(PlayerWork* work, ObjectWork* object) {
    if (work == nullptr || object == nullptr) return;
    SetAction(object, 19);
    SetMotion(work, 31);
    work->motion.next = 35;
    work->holdTimer = 60;
    LimitForwardToWalk(work);
    ClearSetterFlags(object);
}

void SetPlayerAction20(PlayerWork* work, VxVector* vector, ObjectWork* object) {
    if (work == nullptr || object == nullptr) return;
    SetAction(object, 20);
    SetMotion(work, 53);
    work->localSpeed = {0.0f, 0.0f, 0.0f};
    if (vector != nullptr) *vector = {0.0f, 0.0f, 0.0f};
    ClearSetterFlags(object);
}

void SetPlayerAction26(PlayerWork* work, ObjectWork* object) {
    if (work == nullptr || object == nullptr) return;
    SetAction(object, 26);
    SetMotion(work, NearObjectsListed(work) ? 49 : 50);
    ClearSetterFlags(object);
}

void SetPlayerAction33(PlayerWork* work, ObjectWork* object) {
    if (work == nullptr || object == nullptr) return;
    SetAction(object, 33);
    SetMotion(work, NearObjectsListed(work) ? 51 : 52);
    ClearSetterFlags(object);
}

void SetPlayerAction41(PlayerWork* work, ObjectWork* object) {
    if (work == nullptr || object == nullptr) return;
    SetAction(object, 41);
    SetMotion(work, 69);
    work->holdTimer = 0;
    LimitForwardToWalk(work);
    ClearSetterFlags(object);
}

void SetPlayerAction48(PlayerWork* work, ObjectWork* object) {
    if (work == nullptr || object == nullptr) return;
    SetAction(object, 48);
    SetMotion(work, 84);
    work->motion.next = 0;
    ClearSetterFlags(object);
}

void SetPlayerAction49(PlayerWork* work, ObjectWork* object) {
    if (work == nullptr || object == nullptr) return;
    SetAction(object, 49);
    SetMotion(work, 69);
    work->holdTimer = 0;
    LimitForwardToWalk(work);
    ClearSetterFlags(object);
}

void SetPlayerAction42(PlayerWork* work, ObjectWork* object) {
    if (work == nullptr || object == nullptr) return;
    SetAction(object, 42);
    SetMotion(work, 72);
    // The sound that goes with the motion, by character: two voices, and a
    // later start for the scientist's longer wind-up.
    switch (work->characterId) {
        case 0:
        case 2:
        case 4:
        case 6: PlaySoundEffectDelayed(0x2005, 20); break;
        case 1:
        case 5:
        case 7: PlaySoundEffectDelayed(0x2006, 20); break;
        case 3: PlaySoundEffectDelayed(0x2006, 42); break;
        default: break;
    }
    ClearSetterFlags(object);
}

void StartPlayerFluteAction45(PlayerWork* work, ObjectWork* object) {
    if (work == nullptr || object == nullptr) return;
    SetAction(object, 45);
    SetMotion(work, 82);
    work->motion.next = 0;
    StartPlayerFlute(work->playerNumber);
    ClearSetterFlags(object);
}

void StartPlayerFluteAction46(PlayerWork* work, ObjectWork* object) {
    if (work == nullptr || object == nullptr) return;
    SetAction(object, 46);
    SetMotion(work, 82);
    work->motion.next = 83;
    StartPlayerFlute(work->playerNumber);
    ClearSetterFlags(object);
}

void StartPlayerPomunadeAction(PlayerWork* work, ObjectWork* object) {
    if (work == nullptr || object == nullptr) return;
    SetAction(object, 43);
    SetMotion(work, 78);
    work->holdTimer = 0;
    StartPomunade(work->playerNumber);
    ClearSetterFlags(object);
}
