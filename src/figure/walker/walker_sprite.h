// The walkers' short-lived sprite effects: fire and smoke puffs of the gun,
// exhaust under a hovering walker, jet puffs from the thrusters, the explosion
// sprite, the fading trail segments behind homing shots and sparks, and the
// thin aiming line while the player aims. Each is its own task that moves,
// animates and fades for a fixed number of frames and then frees itself; none
// collides. Camera-facing sprites bind the common walker texture list
// ("WALKTEX") of the effect's player; an entry past the end of that list
// draws untextured.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/figure/walker/walker_work.h"
#include "src/kernel/task.h"

struct VxTexlist;

// The record of the effect tasks (user-work slot). The first four bytes are
// common; the rest depends on the effect:
//   puff:          velocity, position, size
//   explosion:     (unused), position, size, roll angle
//   trail segment: angles X, Y, Z, start point, length
//   hit spark:     velocity, previous position
struct WalkerFxWork {
    uint8_t kind;  // first texture entry of the animation, or a flag
    int8_t player;
    int16_t frame;
    union {
        VxVector velocity;
        int32_t angles[3];
    };
    VxVector position;
    float size;
    int32_t roll;
};
static_assert(sizeof(WalkerFxWork) == 36, "WalkerFxWork is 36 bytes");

// The aiming line's record (user-work slot).
struct WalkerSightWork {
    int32_t framesLeft;  // 5 at the start
    VxVector from;
    VxVector to;
    uint32_t colour;
    uint32_t colourCopy;
    uint32_t spare;
};
static_assert(sizeof(WalkerSightWork) == 40, "the aiming line's record is 40 bytes");

// WALKTEX entries.
constexpr int kWalkTexCursor = 0;
constexpr int kWalkTexLockTag = 1;
constexpr int kWalkTexShot = 3;
constexpr int kWalkTexShotFerrinUpgraded = 4;
constexpr int kWalkTexSmallPuff = 5;
constexpr int kWalkTexFirePuff = 13;
constexpr int kWalkTexSmokePuff = 21;
constexpr int kWalkTexJetPuff = 29;
constexpr int kWalkTexExplosion = 33;
constexpr int kWalkTexShotGrimboltUpgraded = 51;
constexpr int kWalkTexEntries = 52;

// Upgrade bits that give the shots and trails their upgraded look.
constexpr uint32_t kWalkerUpgradedLook = kPlayerUpgradeScientistWalkerPowerGun | kPlayerUpgradeFoxWalkerLaserBlaster;

// Span of the effects, in frames.
constexpr int kWalkerPuffFrames = 32;
constexpr int kWalkerTrailLastFrame = 13;
constexpr int kWalkerExplosionLastFrame = 15;
constexpr int kWalkerSightFrames = 5;

// ---- Task creation ----

// An "exec" effect task with a fresh record: level 3 with `WalkerTrailExec`
// (trail), level 5 with `exec` (sprite). Null when an allocation fails
// (nothing is left behind).
Task* NewWalkerTrailTask();
Task* NewWalkerSpriteTask(TaskCallback exec);
WalkerFxWork* WalkerFxOf(Task* task);

// ---- Creators ----

void SpawnWalkerTrail(int32_t player, const VxVector* from, const VxVector* to);
void SpawnWalkerLaserSight(Task* walkerTask, const VxVector* from, const VxVector* to);
void SpawnWalkerShellFire(int32_t player, const VxVector* direction, const VxVector* muzzle);
// SpawnWalkerCannonFire, SpawnWalkerHoverExhaust, SpawnWalkerJetStopPuffs and
// SpawnWalkerJet are declared with the walker record (walker_work.h).
void SpawnWalkerLaunchPuff(int32_t player, const VxVector* velocity, const VxVector* point);
void SpawnWalkerExplosion(int32_t player, const VxVector* point);
// One puff: kind (first texture entry), size, start point and velocity.
Task* SpawnWalkerPuff(int32_t player, int32_t kind, float size, const VxVector* point, const VxVector* velocity);

// The aiming line's colour by the walker's lock timer.
uint32_t WalkerSightColour(int32_t lockTimer);
// The trail colour of a look (0 normal, 1 upgraded) at entry 0-15: alpha
// 0xFF - 16 i, the last entry fully transparent.
uint32_t WalkerTrailColour(int32_t look, int32_t entry);

// ---- Task callbacks ----

void WalkerPuffExec(Task* task);
void DisplayWalkerPuff(Task* task);
void WalkerJetExecutor(Task* task);
void SetupWalkerJet(Task* task, int32_t player, int32_t kind, const VxVector* velocity, float size,
                    const VxVector* position);
void DisplayWalkerJet(Task* task);
void WalkerExplosionExec(Task* task);
void DisplayWalkerExplosion(Task* task);
void WalkerTrailExec(Task* task);
void DisplayWalkerTrail(Task* task);
void WalkerLaserSightExec(Task* task);
void DisplayWalkerLaserSight(Task* task);

// ---- Shared drawing ----

// The common walker texture list of a player's walker, or null.
VxTexlist* WalkerEffectTexlist(int32_t player);
// Binds entry `index` of the list; false (nothing bound) when the list is
// missing or shorter than the entry.
bool BindWalkerTexture(VxTexlist* list, int32_t index);
// One camera-facing square of 32 units times `size` at the point, rolled by
// `roll` about the view axis, in `colour`; textured from the bound texture
// when `textured`.
void DrawWalkerSprite(const VxVector* position, float size, int32_t roll, uint32_t colour, bool textured);
// The render set-up shared by a run of tasks with one display: true when the
// task is the first of its run (head of its ring, or its predecessor draws
// with another display), and when it is the last.
bool WalkerSpriteRunFirst(const Task* task, TaskCallback display);
bool WalkerSpriteRunLast(const Task* task, TaskCallback display);
// Fog off and additive blend (first), standard blend and fog back (last).
void BeginWalkerSpriteRun();
void EndWalkerSpriteRun();

// Angles pointing the z axis along v (65,536 per turn): X = asin(-v.y / |v|),
// Y = atan2(v.x, v.z); when |v.z| < 0.00001, Y is 0x4000 for v.x >= 0 and
// -0x4000 otherwise. A zero vector gives 0, 0.
void WalkerAimAngles(const VxVector* v, int32_t* angleX, int32_t* angleY);
