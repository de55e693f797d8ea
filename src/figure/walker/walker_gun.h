// The walker's weapon: one button (the action buttons, mask 0x402) with two
// uses. A press fires the gun (a bullet, or a heavy shell with the bazooka or
// cannon upgrade); holding the button afterwards sweeps a lock-on beam that
// locks every target it passes over, up to 32, each marked by a cursor task.
// Releasing the button launches one homing shot per lock, nearest target
// first, one every 8 frames; with the power gun or laser blaster each shot
// ends in a growing blast. The released locks go to the lock bonus
// (walker_bonus.h).
//
// A lock marker is a child task of the walker with an ObjectWork and a
// `WalkerLock` record in its user-work slot; after launch the same task is the
// homing shot and then the blast. Its target records the marker: a walker in
// `WalkerWork::lockedBy`, an enemy in its `EnemyWork::heldObject`. Only tasks
// whose velocity-work slot really holds an `EnemyWork` (`GetEnemyWork`) are
// taken as enemies.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/land/c_colli.h"
#include "src/figure/walker/walker_work.h"
#include "src/kernel/task.h"

// The record of one lock marker (and of the shot and blast it becomes).
struct WalkerLock {
    Task* previous;        // previous marker of its list
    Task* next;            // next marker of its list
    int8_t player;         // the owning walker's player number
    uint8_t counted;       // counted for the lock bonus at release
    uint8_t released;      // the lock has been released
    uint8_t launch;        // to turn into a homing shot (stays 1 afterwards)
    int16_t kills;         // targets destroyed by this shot or its blast
    int16_t cursorFrame;   // 0 to 7
    VxVector targetPoint;  // centre of the target's first collision shape
    Task* target;
};
KORVALE_ASSERT_LAYOUT32(sizeof(WalkerLock) == 32, "WalkerLock is 32 bytes");

constexpr int kWalkerMaxLocks = 32;
constexpr int16_t kWalkerLockTimer = 360;  // frames of beam after each gun shot
constexpr int16_t kWalkerLockInterval = 7;
constexpr int16_t kWalkerLaunchInterval = 8;
constexpr float kWalkerBlastStartRadius = 2.0f;
constexpr float kWalkerBlastFinalRadius = 50.0f;
constexpr float kWalkerBlastGrowth = 3.0f;
constexpr float kWalkerNoLockScore = 1e8f;
constexpr uint8_t kWalkerBlastKind = 7;  // ObjectWork kind of a blast

// Sound effects and voices.
constexpr int32_t kWalkerSoundBullet = 0x2012;
constexpr int32_t kWalkerSoundShell = 0x2013;
constexpr int32_t kWalkerSoundSight = 0x200E;
constexpr int32_t kWalkerSoundLock = 0x200F;
constexpr int32_t kWalkerSoundHoming = 0x2010;
constexpr int32_t kWalkerSoundHomingUpgraded = 0x2011;
constexpr int32_t kWalkerSoundBurst = 0x200B;

// The outside calls the walker's weapon and effects make, gathered in one
// table so that tests can record them. `ResetWalkerCalls` puts back the real
// routines.
struct WalkerOutsideCalls {
    uint8_t (*playSound)(int32_t effect, uint32_t owner, int32_t priority, int32_t volumeOffset);
    uint8_t (*playSoundAt)(const VxVector* position, int32_t effect, uint32_t owner, int32_t priority,
                           int32_t volumeOffset);
    uint8_t (*playSoundTimed)(int32_t effect, uint32_t owner, int32_t priority, int32_t volumeOffset, int32_t frames);
    void (*vibrate)(int32_t player, int32_t value, int32_t frames, int32_t strength);
    int32_t (*playVoice)(int32_t priorityClass, int32_t voice);
    void (*showTechniqueScore)(int32_t points);
    void (*vibrateDecay)(int32_t player, int32_t strength, int32_t value, int32_t total);
    // A sound held at the player while its action stays `action`.
    void (*loopSound)(int32_t effect, int32_t player, int32_t action);
};
extern WalkerOutsideCalls WalkerCalls;
void ResetWalkerCalls();

// The record of a marker task, or null when the task is not one of the
// walker's lock tasks (marker, homing shot or blast).
WalkerLock* WalkerLockOf(Task* task);
// True when the task is gone or on its way out: no task, its exec is
// `FreeTask` or none, or the same holds for its parent.
bool WalkerTaskLeaving(const Task* task);

// ---- The gun section of the exec ----
// (`WalkerRunGun` is declared with the walker record.)

// ---- Lock-on ----
void SearchWalkerLockTarget(WalkerWork* walker);
Task* WalkerFindLockTarget(int32_t count, Task* const* list, WalkerWork* walker, float* outScore);
float WalkerScoreLockTarget(Task* candidate, const WalkerWork* walker);
float WalkerScoreLockBox(Task* candidate, const WalkerWork* walker);
float WalkerScoreLockPlayer(Task* candidate, const WalkerWork* walker);
Task* CheckWalkerLockPlayer(Task* other, WalkerWork* walker, float* outScore);
int32_t IsWalkerLockTargetValid(Task* task);
void WalkerAppendLock(WalkerWork* walker, Task* marker);
void WalkerRemoveLock(Task* marker, WalkerWork* walker);

// ---- Marker, homing shot and blast ----
void WalkerLockExec(Task* task);
void WalkerLockDestructor(Task* task);
void WalkerFiredLockDestructor(Task* task);
void WalkerHomingShotExec(Task* task);
void WalkerBlastExec(Task* task);

// The shot's collision shape (class 1).
extern const CollisionShape WalkerShotShape;

// ---- Hooks of the enemy code ----
// The enemy kernel reaches these through the common objects' table
// (src/object/object_hooks.h, filled in src/world_hooks.cpp).
// Detaches the walker's lock marker a destroyed enemy holds (a released lock
// also frees the target's placement flags 0x8000 and 0x1) and clears the
// holder's pointer; anything else held is only let go.
void ReleaseHeldObject(Task** holder);
// Credits a destroyed enemy to the walker blast that its last class-1 hit was.
void WalkerCountBlastKill(ObjectWork* enemy);
extern int32_t HeldObjectsReleased;
extern int32_t WalkerBlastKills;
