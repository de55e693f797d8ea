// The walkers' physical projectiles: the gun bullet, the bazooka or cannon
// shell and the hit spark. Bullet and shell fly straight, collide as player
// attacks (class 1), stop at land through the enemies' ground, ceiling and
// wall steps (their `EnemyWork` carries the values those steps read) and burst
// into powder, a flash or an explosion sprite and a sound. During its first
// two execs a shot does not meet the players (class-exclusion bit 18), so it
// cannot hit the walker that fired it at the muzzle.
//
// They draw with player 0's walker when player 0 is a walker, else with the
// walker of the player that fired them, and not at all when neither is one.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/land/c_colli.h"
#include "src/kernel/task.h"

struct WalkerWork;

constexpr uint8_t kWalkerShotKind = 6;
constexpr int16_t kWalkerBulletModel = 267;
constexpr int16_t kWalkerGrimboltShellModel = 272;
constexpr int16_t kWalkerFerrinShellModel = 327;
constexpr int32_t kWalkerBurstPowder = 16;
constexpr float kWalkerSparkSpeed = 3.0f;

extern const CollisionShape WalkerBulletShape;

// Creators. With a parent the shot is a child task of it; without one a
// level-3 task with its own ObjectWork. The bullet also starts a muzzle flash
// whether or not its task was made. Each returns the task, or null.
Task* LaunchWalkerBullet(Task* parent, const VxVector* muzzle, const VxVector* velocity);
Task* LaunchWalkerShell(Task* parent, const VxVector* position, const VxVector* velocity);
void SetupWalkerBullet(Task* task);
void SetupWalkerShell(Task* task);
void SpawnWalkerSpark(int32_t player, const VxVector* position, const VxVector* direction);

// Execs and displays.
void WalkerBulletExecutor(Task* task);
void WalkerBazookaExecutor(Task* task);
void DisplayWalkerBullet(Task* task);  // third display pass
void DisplayWalkerShell(Task* task);   // main display
void WalkerSparkExec(Task* task);
void DisplayWalkerSpark(Task* task);  // third display pass

// The walker whose models and textures draw a shot fired by `shot`'s parent:
// player 0's walker, else the firing player's walker, else null.
WalkerWork* WalkerShotDrawer(const Task* shot);
// The player number of a shot's parent (0 without a parent or a player).
int32_t WalkerShotPlayer(const Task* shot);
