// The walker's gun, lock-on, lock markers, homing shots and blasts: see
// walker_gun.h.
#include "src/figure/walker/walker_gun.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/sound/adx.h"
#include "src/enemy/enemy.h"
#include "src/figure/walker/walker_bonus.h"
#include "src/figure/walker/walker_shot.h"
#include "src/figure/walker/walker_duel_moves.h"
#include "src/figure/walker/walker_sprite.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/hud_hooks.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_effects.h"
#include "src/player/player_input.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/object/set.h"
#include "src/sound/sound.h"

WalkerOutsideCalls WalkerCalls;

namespace {

constexpr const char* kWalkerGunSource = "..\\..\\src\\figure\\gwalker\\walker_gun";

uint8_t RealPlaySound(int32_t effect, uint32_t owner, int32_t priority, int32_t volumeOffset) {
    return PlaySoundEffect(effect, owner, priority, volumeOffset);
}
uint8_t RealPlaySoundAt(const VxVector* position, int32_t effect, uint32_t owner, int32_t priority,
                        int32_t volumeOffset) {
    return PlaySoundEffectAt(position, effect, owner, priority, volumeOffset);
}
uint8_t RealPlaySoundTimed(int32_t effect, uint32_t owner, int32_t priority, int32_t volumeOffset, int32_t frames) {
    return PlaySoundEffectTimed(effect, owner, priority, volumeOffset, frames);
}
void RealVibrate(int32_t player, int32_t value, int32_t frames, int32_t strength) {
    Vibrate(player, value, frames, strength);
}
int32_t RealPlayVoice(int32_t priorityClass, int32_t voice) { return PlayVoice(priorityClass, voice); }
void RealShowTechniqueScore(int32_t points) {
    if (HudCalls.showTechniqueScore != nullptr) HudCalls.showTechniqueScore(points);
}
void RealVibrateDecay(int32_t player, int32_t strength, int32_t value, int32_t total) {
    VibrateDecay(player, strength, value, total);
}
void RealLoopSound(int32_t effect, int32_t player, int32_t action) {
    StartPlayerActionLoopSound(effect, player, action);
}

struct ResetAtStart {
    ResetAtStart() { ResetWalkerCalls(); }
} g_resetAtStart;

// Physics value n of the walker's copy, counted from 0 after the hold-frame count.
float Param(const WalkerWork* walker, int n) {
    float value = 0.0f;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&walker->player.physics) + 4 * (n + 1), sizeof value);
    return value;
}

int16_t ApproachYaw(int32_t target, int32_t step, int32_t current) {
    return static_cast<int16_t>(ApproachAngle(target, step, current));
}

void AdvanceHeavyGun(WalkerWork* walker) {
    if (walker->heavyGunAngle == 0) return;
    walker->heavyGunAngle += 0x1000;
    if (walker->heavyGunAngle >= 0x10000) walker->heavyGunAngle = 0;
}

void AdvanceRecoil(WalkerWork* walker) {
    if (walker->recoilAngle == 0) return;
    walker->recoilAngle += 0x2000;
    if (walker->recoilAngle >= 0x10000) walker->recoilAngle = 0;
}

bool HasBlastUpgrade(const PlayerWork& player) {
    return (player.upgrades & (kPlayerUpgradeScientistWalkerPowerGun | kPlayerUpgradeFoxWalkerLaserBlaster)) != 0;
}

// The centre of a task's first collision shape; false without one.
bool FirstShapeCentre(const Task* task, VxVector* out) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || o->collision == nullptr || o->collision->shapes == nullptr || o->collision->shapeCount == 0)
        return false;
    CollisionShapeCenter(o, &o->collision->shapes[0], out);
    return true;
}
const CollisionShape* FirstShape(const Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || o->collision == nullptr || o->collision->shapes == nullptr || o->collision->shapeCount == 0)
        return nullptr;
    return &o->collision->shapes[0];
}

// The walker whose child a lock task is.
WalkerWork* OwnerWalker(Task* marker) {
    Task* parent = marker != nullptr ? marker->parent : nullptr;
    if (parent == nullptr || WalkerTaskLeaving(parent)) return nullptr;
    WalkerWork* walker = WalkerOf(parent);
    if (walker == nullptr) return nullptr;
    const int8_t id = walker->player.characterId;
    return (id == kWalkerIdGrimbolt || id == kWalkerIdFerrin) ? walker : nullptr;
}

// The walker record of a task that is a player's walker, else null (a class-0
// task of any other kind is never read as a walker).
WalkerWork* WalkerOfPlayerTask(const Task* task) {
    if (task == nullptr) return nullptr;
    for (int32_t p = 0; p < kPlayerSlotCount; ++p)
        if (PlayerTasks[p] == task) return WalkerOfPlayer(p);
    return nullptr;
}

// The lock field of a target that holds this marker, cleared.
void ClearTargetLock(Task* marker, WalkerLock* lock) {
    Task* target = lock->target;
    if (target == nullptr || target->exec == nullptr) return;
    if (CollisionGetClass(target) == 0) {
        WalkerWork* other = WalkerOfPlayerTask(target);
        if (other != nullptr && other->lockedBy == marker) other->lockedBy = nullptr;
        return;
    }
    EnemyWork* enemy = GetEnemyWork(target);
    if (enemy != nullptr && enemy->heldObject == marker) enemy->heldObject = nullptr;
}

// Horizontal angle of a vector, atan2(z, x), in 16-bit units.
int32_t HorizontalAngle(const VxVector& v) { return crt::FloatToInt(std::atan2(v.z, v.x) * kRadiansToAngleF); }

// d², the horizontal angle difference and the distance from the aim line.
struct AimMeasure {
    float d2;
    int32_t a;
    float r;
};
AimMeasure Measure(const VxVector& centre, const WalkerWork* walker) {
    const VxVector& p = WalkerPoint(walker, kWalkerSightOrigin);
    const VxVector& l = WalkerPoint(walker, kWalkerAimLine);
    const VxVector cp = VecSub(centre, p);
    AimMeasure m{};
    m.d2 = VecDot(cp, cp);
    int32_t a = static_cast<int16_t>(HorizontalAngle(cp) - HorizontalAngle(l));
    m.a = a < 0 ? -a : a;
    const float ll = VecLength(l);
    if (ll > 0.0f) {
        const VxVector c{cp.y * l.z - cp.z * l.y, cp.z * l.x - cp.x * l.z, cp.x * l.y - cp.y * l.x};
        m.r = VecLength(c) / ll;
    } else {
        m.r = std::sqrt(m.d2);
    }
    return m;
}

// Whether the segment from p along l passes through the box lo..hi.
bool SegmentMeetsBox(const VxVector& p, const VxVector& l, const VxVector& lo, const VxVector& hi) {
    float t0 = 0.0f, t1 = 1.0f;
    const float ps[3] = {p.x, p.y, p.z}, ls[3] = {l.x, l.y, l.z}, los[3] = {lo.x, lo.y, lo.z},
                his[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
        if (ls[i] == 0.0f) {
            if (ps[i] < los[i] || ps[i] > his[i]) return false;
            continue;
        }
        float a = (los[i] - ps[i]) / ls[i], b = (his[i] - ps[i]) / ls[i];
        if (a > b) std::swap(a, b);
        if (a > t0) t0 = a;
        if (b < t1) t1 = b;
        if (t0 > t1) return false;
    }
    return true;
}

}  // namespace

void ResetWalkerCalls() {
    WalkerCalls.playSound = RealPlaySound;
    WalkerCalls.playSoundAt = RealPlaySoundAt;
    WalkerCalls.playSoundTimed = RealPlaySoundTimed;
    WalkerCalls.vibrate = RealVibrate;
    WalkerCalls.playVoice = RealPlayVoice;
    WalkerCalls.showTechniqueScore = RealShowTechniqueScore;
    WalkerCalls.vibrateDecay = RealVibrateDecay;
    WalkerCalls.loopSound = RealLoopSound;
}

const CollisionShape WalkerShotShape = {0,    kShapeSphere, 0x70, 0xE1, 0x800400, {0.0f, 0.0f, 0.0f},
                                        2.0f, 0.0f,         0.0f, 0,    0,        0};

bool WalkerTaskLeaving(const Task* task) {
    if (task == nullptr) return true;
    if (task->exec == nullptr || task->exec == FreeTask || task->exec == EmptyFunction) return true;
    const Task* parent = task->parent;
    if (parent != nullptr && (parent->exec == nullptr || parent->exec == FreeTask || parent->exec == EmptyFunction))
        return true;
    return false;
}

WalkerLock* WalkerLockOf(Task* task) {
    if (task == nullptr || task->userWork == nullptr) return nullptr;
    const TaskCallback exec = task->exec;
    const TaskCallback destructor = task->destructor;
    const bool lockTask = exec == WalkerLockExec || exec == WalkerHomingShotExec || exec == WalkerBlastExec ||
                          destructor == WalkerLockDestructor || destructor == WalkerFiredLockDestructor;
    return lockTask ? reinterpret_cast<WalkerLock*>(task->userWork) : nullptr;
}

// ---------------------------------------------------------------------------
// The gun section of the exec

void WalkerRunGun(Task* task, ObjectWork* object, PlayerVelocityWork* velocity, WalkerWork* walker) {
    (void)velocity;
    if (task == nullptr || object == nullptr || walker == nullptr) return;
    PlayerWork& player = walker->player;
    const int32_t number = player.playerNumber;
    const bool padPlayer = number >= 0 && number < 2;
    const uint8_t held = padPlayer ? ActionButtons[number].actionHeld : 0;
    const uint8_t pressed = padPlayer ? ActionButtons[number].actionPressed : 0;

    // 1. Closed gun.
    if (WalkerGunClosed(object->action)) {
        walker->gunCooldown = 0;
        AdvanceHeavyGun(walker);
        walker->lockTimer = 0;
        walker->launchInterval = 0;
        walker->gunYaw = ApproachYaw(0, 0xC00, walker->gunYaw);
        AdvanceRecoil(walker);
        walker->torsoYaw = ApproachYaw(0, 0x200, walker->torsoYaw);
        walker->spinAngle += 0x200;
        WalkerDecaySpecialIndicators(walker);
        return;
    }

    // 2. Firing.
    if (walker->gunCooldown > 0) {
        --walker->gunCooldown;
    } else if (pressed != 0 && object->action != 61 && object->action != 62) {
        const VxVector& muzzle = WalkerPoint(walker, kWalkerBulletMuzzle);
        const VxVector shot =
            VecScale(WalkerPoint(walker, kWalkerBulletDirection), std::fabs(player.localSpeed.x) + 3.0f);
        if ((player.upgrades & (kPlayerUpgradeScientistWalkerBazooka | kPlayerUpgradeFoxWalkerHyperCannon)) != 0) {
            LaunchWalkerShell(task, &muzzle, &shot);
            if ((player.upgrades & kPlayerUpgradeScientistWalkerBazooka) != 0)
                SpawnWalkerShellFire(number, &shot, &muzzle);
            else SpawnWalkerCannonFire(number, &shot, &muzzle);
            WalkerCalls.vibrate(number, 15, 0, 4);
            walker->heavyGunAngle = 0x3000;
            WalkerCalls.playSound(kWalkerSoundShell, SoundOwnerKey(walker), 0, 0);
        } else {
            LaunchWalkerBullet(task, &muzzle, &shot);
            WalkerCalls.vibrate(number, 45, 0, 4);
            WalkerCalls.playSound(kWalkerSoundBullet, SoundOwnerKey(walker), 0, 0);
        }
        walker->lockTimer = kWalkerLockTimer;
        const int8_t kind = player.kind;
        walker->gunCooldown = kind < 6 ? 20 : (kind == 6 || kind == 7) ? 13 : kind == 13 ? 8 : 20;
        const bool versus = TwoPlayerMode != 0 || object->kind == 3;
        if (versus && player.noControlTimer <= 0 && (object->flags & kPlayerFlagOnGround) != 0) {
            float& forward = player.localSpeed.x;
            if (forward > Param(walker, 12)) forward = Param(walker, 12);
            else if (forward > Param(walker, 10)) forward = Param(walker, 10);
            else if (forward > Param(walker, 9)) forward = Param(walker, 9);
            else if (forward > Param(walker, 8)) forward = Param(walker, 8);
        }
    }

    // 3. Heavy gun angle.
    if ((player.upgrades & (kPlayerUpgradeScientistWalkerBazooka | kPlayerUpgradeFoxWalkerHyperCannon)) != 0)
        AdvanceHeavyGun(walker);

    // 4. Aiming.
    const bool mayAim = !(player.characterId == kWalkerIdGrimbolt && player.costume == 1);
    if (mayAim && held != 0) {
        if (walker->lockTimer > 0) {
            --walker->lockTimer;
            walker->aimActive = 1;
            if (walker->lockInterval <= 0) SearchWalkerLockTarget(walker);
            else --walker->lockInterval;
            if (walker->lockInterval <= 0) walker->holdAimPoint = 0;
            const VxVector& origin = WalkerPoint(walker, kWalkerSightOrigin);
            const VxVector aim = walker->holdAimPoint != 0 ? walker->storedAimPoint
                                                           : VecAdd(origin, WalkerPoint(walker, kWalkerAimLine));
            SpawnWalkerLaserSight(task, &origin, &aim);
            WalkerCalls.playSoundTimed(kWalkerSoundSight, SoundOwnerKey(walker), 0, 0, 3);
        } else {
            walker->aimActive = 0;
        }
    }

    // 5. Locks out.
    if (walker->releasedLocks > 0 || walker->pendingLocks > 0) walker->locksOut = 1;

    // 6. Release.
    if (held == 0 && walker->pendingLocks > 0) {
        walker->releasedLocks = static_cast<int16_t>(walker->releasedLocks + walker->pendingLocks);
        WalkerStartLockBonus(number, walker->lockList);
        walker->pendingLocks = 0;
        walker->lockList = nullptr;
    }

    // 7. Launch cadence.
    if (walker->releasedLocks > 0) {
        if (--walker->launchInterval <= 0) {
            walker->launchPulse = 1;
            walker->launchInterval = kWalkerLaunchInterval;
        }
        if (walker->launchInterval <= 4 && walker->currentAimPoint != nullptr) {
            VxVector gun = WalkerPoint(walker, kWalkerGunDirection);
            VxVector to = VecSub(*walker->currentAimPoint, WalkerPoint(walker, kWalkerHomingMuzzle));
            gun.y = 0.0f;
            to.y = 0.0f;
            const float gl = VecLength(gun), tl = VecLength(to);
            if (gl > 0.0f && tl > 0.0f) {
                gun = VecScale(gun, 1.0f / gl);
                to = VecScale(to, 1.0f / tl);
                const VxVector up{0.0f, 1.0f, 0.0f};
                const int32_t target = walker->gunYaw + AngleBetweenVectors(&up, &gun, &to);
                walker->gunYaw = ApproachYaw(target, 0xC00, walker->gunYaw);
            }
            walker->currentAimPoint = nullptr;
        }
    } else {
        walker->launchInterval = kWalkerLaunchInterval;
        walker->gunYaw = ApproachYaw(0, 0xC00, walker->gunYaw);
    }

    // 8. Recoil.
    AdvanceRecoil(walker);

    // 9. Torso yaw.
    if (object->action != 61 && object->action != 62 && object->action != 65) {
        const bool stick = padPlayer && AnalogInput[number].magnitude > 0.0f;
        if (walker->aimActive != 0) {
            if (stick)
                walker->torsoYaw = ApproachYaw(object->ang.y - AnalogInput[number].angle, 0x1000, walker->torsoYaw);
        } else {
            walker->torsoYaw = ApproachYaw(0, 0x200, walker->torsoYaw);
        }
    }

    // 10. Spin.
    walker->spinAngle += 0x200;

    // 11. The fox pilot's walker's jet dust.
    if (player.kind == kWalkerIdFerrin && walker->jetDust > 0) {
        if (walker->jetDust > 96) walker->jetDust = 95;
        const float s = static_cast<float>(walker->jetDust) / 95.0f;
        const VxVector& forward = WalkerPoint(walker, kWalkerForward);
        const VxVector origin = VecAdd(WalkerPoint(walker, kWalkerBodyCentre), VecScale(forward, s + 6.5f));
        const VxVector jet = VecScale(forward, -0.5f * VecLength(player.localSpeed));
        SpawnWalkerJet(number, 3, &jet, s, &origin);
        if (--walker->jetDust < 0) walker->jetDust = 0;
    }
    // 12. The special indicators.
    WalkerStepSpecialIndicators(object, walker);
}

// ---------------------------------------------------------------------------
// Lock-on

float WalkerScoreLockTarget(Task* candidate, const WalkerWork* walker) {
    VxVector centre{};
    if (!FirstShapeCentre(candidate, &centre)) return 0.0f;
    const AimMeasure m = Measure(centre, walker);
    if (!(m.d2 <= 160000.0f)) return 0.0f;
    const bool far = m.d2 > 2500.0f && m.a <= 0x0AAA && m.r <= 60.0f;
    const bool near = m.d2 <= 2500.0f && m.a <= 0x2000 && m.r <= 30.0f;
    return (far || near) ? m.d2 : 0.0f;
}

float WalkerScoreLockBox(Task* candidate, const WalkerWork* walker) {
    VxVector centre{};
    if (!FirstShapeCentre(candidate, &centre)) return 0.0f;
    const ObjectWork* o = candidate->objectWork;
    const AimMeasure m = Measure(centre, walker);
    if (!(m.d2 <= 160000.0f)) return 0.0f;
    float limit = VecLength(o->scale);
    if (limit < 60.0f) limit = 60.0f;
    if (!(m.r <= limit)) return 0.0f;
    const VxVector lo = VecSub(o->pos, o->scale), hi = VecAdd(o->pos, o->scale);
    const VxVector low{std::fmin(lo.x, hi.x), std::fmin(lo.y, hi.y), std::fmin(lo.z, hi.z)};
    const VxVector high{std::fmax(lo.x, hi.x), std::fmax(lo.y, hi.y), std::fmax(lo.z, hi.z)};
    if (!SegmentMeetsBox(WalkerPoint(walker, kWalkerSightOrigin), WalkerPoint(walker, kWalkerAimLine), low, high))
        return 0.0f;
    return m.d2;
}

float WalkerScoreLockPlayer(Task* candidate, const WalkerWork* walker) {
    VxVector centre{};
    if (!FirstShapeCentre(candidate, &centre)) return 0.0f;
    const AimMeasure m = Measure(centre, walker);
    if (!(m.d2 > 2500.0f && m.d2 <= 250000.0f && m.a < 0x0445 && m.r <= 30.0f)) return 0.0f;
    return m.d2;
}

Task* WalkerFindLockTarget(int32_t count, Task* const* list, WalkerWork* walker, float* outScore) {
    Task* best = nullptr;
    float bestScore = kWalkerNoLockScore;
    for (int32_t i = 0; list != nullptr && i < count; ++i) {
        Task* candidate = list[i];
        if (candidate == nullptr || candidate->objectWork == nullptr) continue;
        const float score = candidate->objectWork->kind == 23 ? WalkerScoreLockBox(candidate, walker)
                                                              : WalkerScoreLockTarget(candidate, walker);
        if (!(score > 0.0f) || WalkerTaskLeaving(candidate)) continue;
        const EnemyWork* enemy = GetEnemyWork(candidate);
        if (enemy == nullptr || enemy->heldObject != nullptr || (enemy->flags & kEnemyHitByPlayer) != 0) continue;
        const CollisionShape* shape = FirstShape(candidate);
        if (shape == nullptr || shape->kind == 13 || (shape->strength & 0xC) == 0xC ||
            (shape->flags & kShapeDisabled) != 0)
            continue;
        if (score < bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    if (outScore != nullptr) *outScore = bestScore;
    return best;
}

Task* CheckWalkerLockPlayer(Task* other, WalkerWork* walker, float* outScore) {
    if (outScore != nullptr) *outScore = 0.0f;
    if (other == nullptr || WalkerTaskLeaving(other)) return nullptr;
    WalkerWork* target = WalkerOfPlayerTask(other);
    if (target == nullptr || target == walker) return nullptr;
    const int8_t id = target->player.characterId;
    if (id != kWalkerIdGrimbolt && id != kWalkerIdFerrin) return nullptr;
    const float score = WalkerScoreLockPlayer(other, walker);
    if (!(score > 0.0f) || target->lockedBy != nullptr) return nullptr;
    const CollisionShape* shape = FirstShape(other);
    if (shape == nullptr || shape->kind == 13 || (shape->strength & 0xC) == 0xC) return nullptr;
    if ((target->player.status & (kPlayerStatusMissed | kPlayerStatusInvincible)) != 0) return nullptr;
    if (outScore != nullptr) *outScore = score;
    return other;
}

int32_t IsWalkerLockTargetValid(Task* task) {
    const CollisionShape* shape = FirstShape(task);
    if (shape == nullptr || (shape->flags & 0x800000) != 0) return 0;
    return task->objectWork->kind != 8 ? 1 : 0;
}

void WalkerAppendLock(WalkerWork* walker, Task* marker) {
    WalkerLock* lock = WalkerLockOf(marker);
    if (walker == nullptr || lock == nullptr) return;
    lock->next = nullptr;
    if (walker->lockList == nullptr) {
        lock->previous = nullptr;
        walker->lockList = marker;
        return;
    }
    Task* tail = walker->lockList;
    for (int guard = 0; guard < 4096; ++guard) {
        WalkerLock* t = WalkerLockOf(tail);
        if (t == nullptr || t->next == nullptr) break;
        tail = t->next;
    }
    if (WalkerLock* t = WalkerLockOf(tail)) t->next = marker;
    lock->previous = tail;
}

void WalkerRemoveLock(Task* marker, WalkerWork* walker) {
    WalkerLock* lock = WalkerLockOf(marker);
    if (lock == nullptr) return;
    if (WalkerLock* p = WalkerLockOf(lock->previous)) p->next = lock->next;
    if (WalkerLock* n = WalkerLockOf(lock->next)) n->previous = lock->previous;
    if (walker != nullptr && walker->lockList == marker) walker->lockList = lock->next;
    lock->previous = nullptr;
    lock->next = nullptr;
}

void SearchWalkerLockTarget(WalkerWork* walker) {
    if (walker == nullptr || walker->aimActive == 0 || walker->pendingLocks >= kWalkerMaxLocks) return;
    const int32_t number = walker->player.playerNumber;
    Task* walkerTask = number >= 0 && number < kPlayerSlotCount ? PlayerTasks[number] : nullptr;
    if (walkerTask == nullptr || WalkerOf(walkerTask) != walker) return;

    float score2 = kWalkerNoLockScore, score3 = kWalkerNoLockScore;
    const int32_t count2 = CollisionGetPrevClassCount(0), count3 = CollisionGetPrevClassCount(1);
    Task* best = WalkerFindLockTarget(count2, CollisionGetPrevClassList(0), walker, &score2);
    float bestScore = score2;
    Task* best3 = WalkerFindLockTarget(count3, CollisionGetPrevClassList(1), walker, &score3);
    if (best3 != nullptr && score3 < bestScore) {
        best = best3;
        bestScore = score3;
    }
    if (number == 0 || number == 1) {
        float playerScore = 0.0f;
        Task* other = CheckWalkerLockPlayer(PlayerTasks[1 - number], walker, &playerScore);
        if (other != nullptr && playerScore > 0.0f && playerScore < bestScore) {
            best = other;
            bestScore = playerScore;
        }
    }
    if (best == nullptr || best->objectWork == nullptr) return;
    if (best->objectWork->kind == 22 || best->objectWork->kind == 23) return;

    Task* marker = CreateChildTask(kTaskWorkObject, WalkerLockExec, walkerTask);
    if (marker == nullptr) return;
    auto* lock = static_cast<WalkerLock*>(CallocTagged(1, sizeof(WalkerLock), kWalkerGunSource, 560));
    if (lock == nullptr) {
        FreeTask(marker);
        return;
    }
    marker->userWork = reinterpret_cast<TaskUserWork*>(lock);
    lock->player = static_cast<int8_t>(number);
    FirstShapeCentre(best, &lock->targetPoint);
    lock->target = best;
    if (CollisionGetClass(best) == 0) {
        if (WalkerWork* other = WalkerOfPlayerTask(best)) other->lockedBy = marker;
    } else if (EnemyWork* enemy = GetEnemyWork(best)) {
        enemy->heldObject = marker;
    }
    WalkerAppendLock(walker, marker);
    ++walker->pendingLocks;
    walker->holdAimPoint = 1;
    walker->storedAimPoint = lock->targetPoint;
    walker->lockInterval = kWalkerLockInterval;
    marker->display = DisplayWalkerLockCursor;
    marker->destructor = WalkerLockDestructor;
    WalkerCalls.playSound(kWalkerSoundLock, SoundOwnerKey(walker), 0, 0);
}

// ---------------------------------------------------------------------------
// Marker

namespace {
// Ends a lock task at its next exec; a pending marker gives its lock back now.
void EndLockTask(Task* task) {
    if (task->destructor == WalkerLockDestructor) {
        WalkerLockDestructor(task);
        task->destructor = nullptr;
    }
    task->exec = FreeTask;
    task->display = nullptr;
}
}  // namespace

void WalkerLockExec(Task* task) {
    WalkerLock* lock = WalkerLockOf(task);
    WalkerWork* walker = OwnerWalker(task);
    if (lock == nullptr || walker == nullptr || lock->target == nullptr || WalkerTaskLeaving(lock->target) ||
        StageLogicFrames < 2) {
        EndLockTask(task);
        return;
    }
    if (lock->cursorFrame < 7) ++lock->cursorFrame;
    ObjectWork* o = task->objectWork;
    if (lock->launch == 1) {
        const PlayerWork& player = walker->player;
        o->pos = WalkerPoint(walker, kWalkerHomingMuzzle);
        o->scale = WalkerPoint(walker, kWalkerGunDirection);
        o->spare = 0;
        if (o->collision == nullptr) CollisionInit(task, &WalkerShotShape, 1, 1);
        task->exec = WalkerHomingShotExec;
        task->display = DisplayWalkerHomingShot;
        WalkerCalls.playSound(HasBlastUpgrade(player) ? kWalkerSoundHomingUpgraded : kWalkerSoundHoming,
                              SoundOwnerKey(walker), 0, 0);
        const float g = player.characterId == kWalkerIdFerrin ? -0.1f : 0.1f;
        const VxVector puff =
            VecAdd(VecScale(WalkerPoint(walker, kWalkerGunDirection), -1.0f), VecScale(Gravity.direction, g));
        SpawnWalkerLaunchPuff(lock->player, &puff, &o->pos);
        walker->recoilAngle = 0x4000;
        WalkerCalls.vibrate(lock->player, 0, 0, 3);
        return;
    }
    if (lock->released != 0 ? walker->locksOut == 0 : walker->aimActive == 0) {
        EndLockTask(task);
        return;
    }
    FirstShapeCentre(lock->target, &lock->targetPoint);
    if (walker->currentAimPoint == nullptr) walker->currentAimPoint = &lock->targetPoint;
}

void WalkerLockDestructor(Task* task) {
    WalkerLock* lock = WalkerLockOf(task);
    if (lock == nullptr) return;
    WalkerWork* walker = task->parent != nullptr ? WalkerOf(task->parent) : nullptr;
    if (walker != nullptr) {
        if (walker->pendingLocks > 0) --walker->pendingLocks;
        if (walker->currentAimPoint == &lock->targetPoint) walker->currentAimPoint = nullptr;
    }
    ClearTargetLock(task, lock);
    WalkerRemoveLock(task, walker);
}

void WalkerFiredLockDestructor(Task* task) {
    WalkerLock* lock = WalkerLockOf(task);
    if (lock == nullptr) return;
    WalkerWork* walker = task->parent != nullptr ? WalkerOf(task->parent) : nullptr;
    if (walker != nullptr) {
        if (walker->releasedLocks > 0) --walker->releasedLocks;
        if (walker->currentAimPoint == &lock->targetPoint) walker->currentAimPoint = nullptr;
    }
    ClearTargetLock(task, lock);
}

// ---------------------------------------------------------------------------
// Homing shot and blast

namespace {
bool OnePlayerPlay() {
    const ObjectWork* second = PlayerObjectWorks[1];
    return TwoPlayerMode == 0 && (second == nullptr || second->kind != 3);
}
void EndGunShot(Task* task) {
    task->exec = FreeTask;
    task->display = nullptr;
}
}  // namespace

void WalkerHomingShotExec(Task* task) {
    WalkerLock* lock = WalkerLockOf(task);
    WalkerWork* walker = OwnerWalker(task);
    ObjectWork* o = task->objectWork;
    if (lock == nullptr || o == nullptr || walker == nullptr || lock->target == nullptr ||
        WalkerTaskLeaving(lock->target) || StageLogicFrames < 2) {
        EndGunShot(task);
        return;
    }
    const bool onePlayer = OnePlayerPlay();
    const uint16_t age = o->spare;
    VxVector& direction = o->scale;

    // Steering.
    VxVector centre = lock->targetPoint;
    FirstShapeCentre(lock->target, &centre);
    lock->targetPoint = centre;
    VxVector t = VecSub(centre, o->pos);
    const float tl = VecLength(t);
    if (tl > 0.0f) {
        t = VecScale(t, 1.0f / tl);
        const float along = VecDot(t, direction);
        if (along == -1.0f) t = VecAdd(t, VecScale(walker->gunUp, 0.1f));
        float w = static_cast<float>(age);
        if (onePlayer) {
            if (w > 30.0f) w = 30.0f;
        } else {
            if (w > 15.0f) w = 15.0f;
            if (age > 15 && along < std::cos(0x038E / kRadiansToAngleF)) w = 0.0f;
        }
        VxVector d = VecAdd(VecScale(t, w), VecScale(direction, 30.0f - w));
        const float dl = VecLength(d);
        if (dl > 0.0f) direction = VecScale(d, 1.0f / dl);
    }

    // Flight.
    const VxVector from = o->pos;
    o->pos = VecAdd(o->pos, VecScale(direction, onePlayer ? 5.0f : 1.7f));
    SpawnWalkerTrail(lock->player, &from, &o->pos);

    if (CheckRangeOut(task, 250000.0f)) return;
    Task* walkerTask = task->parent;
    for (int i = 0; i < CollisionGetHitCount(task); ++i) {
        CollisionHit* hit = CollisionGetHit(task, i);
        if (hit != nullptr && hit->partner != nullptr && hit->partner != walkerTask) {
            EndGunShot(task);
            return;
        }
    }

    const VxVector gap = VecSub(lock->targetPoint, o->pos);
    if (VecLength(gap) > 4.0f) {
        if (age > 4 && CollisionGetClass(lock->target) == 0) CollisionRegister(task);
        o->spare = static_cast<uint16_t>(age + 1);
        return;
    }

    // Arrived.
    Task* target = lock->target;
    ObjectWork* to = target->objectWork;
    if (to != nullptr && to->kind == 8) {
        SpawnWalkerSpark(lock->player, &o->pos, &direction);
        to->flags |= 4;
        EndGunShot(task);
        return;
    }
    if (to != nullptr) to->flags |= 4;
    if (CollisionGetClass(target) != 0) {
        if (EnemyWork* enemy = GetEnemyWork(target)) {
            enemy->attacker = static_cast<uint8_t>(lock->player);
            if ((enemy->flags & kEnemyDestroyed) != 0) ++lock->kills;
        }
    }
    if (!HasBlastUpgrade(walker->player)) {
        EndGunShot(task);
        return;
    }
    o->scale.x = kWalkerBlastStartRadius;
    o->scale.y = kWalkerBlastFinalRadius;
    o->scale.z = 0.0f;
    o->kind = kWalkerBlastKind;
    o->character = static_cast<uint8_t>(age & 0xFF);
    if (o->collision != nullptr && o->collision->shapes != nullptr) {
        if (onePlayer) o->collision->shapes[0].flags |= 0x40000;
        else o->collision->shapes[0].flags &= ~0x40000u;
        o->collision->shapes[0].a = kWalkerBlastStartRadius;
        o->collision->radius = kWalkerBlastStartRadius;
    }
    task->exec = WalkerBlastExec;
    task->display = DisplayWalkerBlast;
    CollisionRegister(task);
}

void WalkerBlastExec(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr || OwnerWalker(task) == nullptr || StageLogicFrames < 2) {
        EndGunShot(task);
        return;
    }
    float r = o->scale.x + kWalkerBlastGrowth;
    if (r > o->scale.y) r = o->scale.y;
    o->scale.x = r;
    if (o->collision != nullptr) {
        if (o->collision->shapes != nullptr) o->collision->shapes[0].a = r;
        o->collision->radius = r;
    }
    if (CheckRangeOut(task, 250000.0f)) return;
    if (r >= o->scale.y) {
        EndGunShot(task);
        return;
    }
    CollisionRegister(task);
    ++o->spare;
}

// ---------------------------------------------------------------------------
// Hooks of the enemy code

int32_t HeldObjectsReleased = 0;
int32_t WalkerBlastKills = 0;

void ReleaseHeldObject(Task** holder) {
    if (holder == nullptr || *holder == nullptr) return;
    Task* marker = *holder;
    if (WalkerLock* lock = WalkerLockOf(marker)) {
        if (lock->target != nullptr) {
            if (lock->released != 0 && lock->target->setEntry != nullptr)
                lock->target->setEntry->flags = static_cast<uint16_t>(lock->target->setEntry->flags & ~0x8001u);
            lock->target = nullptr;
        }
    }
    *holder = nullptr;
    ++HeldObjectsReleased;
}

void WalkerCountBlastKill(ObjectWork* enemy) {
    if (enemy == nullptr) return;
    CollisionRecord* record = enemy->collision;
    if (record == nullptr || record->lastOwnShape < 0 || record->lastOwnShape >= record->shapeCount ||
        record->shapes == nullptr || record->lastPartner == nullptr)
        return;
    if ((record->shapes[record->lastOwnShape].flags & 0x800000) != 0) return;
    Task* owner = record->owner;
    if (owner == nullptr) return;
    CollisionResetHitIterator();
    CollisionHit* hit = CollisionNextClass1Hit(owner);
    if (hit == nullptr || hit->partner == nullptr || hit->partner->objectWork == nullptr) return;
    Task* partner = hit->partner;
    if (partner->objectWork->kind != kWalkerBlastKind || partner->exec != WalkerBlastExec) return;
    if (WalkerLock* lock = WalkerLockOf(partner)) {
        ++lock->kills;
        ++WalkerBlastKills;
    }
}
