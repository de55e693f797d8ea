// The attacks of the walkers' two-player specials: sixteen homing missiles
// fanned out about the line of fire (level 1), a barrage of 18 or 36 shots
// from the walker's six launchers (level 2) and a beam from its muzzle that
// grows while the walker keeps firing (level 3).
//
// Every projectile is a child task of the attacker's character task with an
// ObjectWork and a `WalkerFxWork` in its user-work slot, read as: the target
// player, the countdown, the current direction, the target point (the beam:
// its start point) and the speed. Missiles and barrage shots lay trail
// segments and mark the target player hit (ObjectWork flag 0x4) when they
// come within 4.0 of the centre of its first collision shape; the beam is a
// long capsule (shape kind 8) that every shot and player meets.
//
// Player numbers read from the records (the target, the owner found in the
// task tree) count only as an existing player 0 or 1; a shot that finds none
// ends without an explosion. A target that is no walker has no correction
// vector: nothing is added when a steering direction points exactly back.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/figure/walker/walker_sprite.h"
#include "src/land/c_colli.h"
#include "src/kernel/task.h"

struct WalkerWork;

// Collision shapes (one each).
extern const CollisionShape WalkerMissileShape;
extern const CollisionShape WalkerBarrageShape;
extern const CollisionShape WalkerBeamShape;
constexpr float kWalkerMissileRecordRadius = 7.0f;
constexpr float kWalkerBeamRecordRadius = 520.0f;

constexpr int kWalkerMissileCount = 16;
constexpr int kWalkerBarrageShots = 18;
constexpr int kWalkerBarrageShotsGrimboltAlt = 36;
constexpr int kWalkerLaunchers = 6;
constexpr float kWalkerReachDistance = 4.0f;
constexpr float kWalkerSpecialRange = 250000.0f;
// Frames a projectile flies before it registers its collision.
constexpr int kWalkerSpecialQuietFrames = 4;
constexpr int kWalkerBarrageLastFrame = 421;
constexpr float kWalkerBarrageLandDistance = 3.0f;
constexpr float kWalkerBeamRadius = 35.0f;
constexpr float kWalkerBeamGrowth = 0.5f;
constexpr float kWalkerBeamShrink = 1.0f;
constexpr float kWalkerBeamHalfLength = 500.0f;
constexpr uint16_t kWalkerTargetHitFlag = 0x4;

// Stage 29's arena: shots explode beyond its radius (horizontal distance).
struct WalkerArena {
    VxVector centre;
    float radius;
    float spare[2];  // two further values no shot reads
};
extern const WalkerArena WalkerDuelArena;

// Models (`CharacterModelTable`) of the barrage shot and the beam's three
// nodes by the walker that fires: kind 13, kind 14, character id 7, else.
struct WalkerSpecialModels {
    int16_t barrage;
    int16_t beam[3];
};
const WalkerSpecialModels& WalkerSpecialModelsOf(const WalkerWork* walker);

// A shot task: a child of `attacker` with an ObjectWork and a fresh
// `WalkerFxWork`; null when it cannot be made (nothing is left behind).
Task* NewWalkerShotTask(Task* attacker, TaskCallback exec);

// Level 1: sixteen missiles from `start` along `direction` at the target
// player; nothing without an attacker task.
void LaunchWalkerMissiles(Task* attacker, int32_t target, const VxVector* direction, const VxVector* start);
void SetupWalkerMissile(Task* task, const VxVector* direction);
// Level 2: 18 shots (36 for the second alternative) at the target player;
// nothing without an attacker task.
void LaunchWalkerBarrage(Task* attacker, int32_t target);
// Level 3: the beam of the shot task whose `WalkerFxWork` holds the
// attacker's player number.
void SetupWalkerBeam(Task* task);

// The player that owns a barrage shot, found in the task tree; -1 when it is
// no existing player 0 or 1.
int32_t WalkerBarrageOwner(const Task* shot);
// The horizontal axis (d.z, 0, -d.x) normalised, or (1, 0, 0) for a vertical d.
VxVector WalkerSideAxis(const VxVector& d);
// v turned by `angle` (65,536 per turn) about the unit axis.
VxVector WalkerTurnAbout(const VxVector& v, const VxVector& axis, int32_t angle);

// Execs and displays.
void WalkerMissileExec(Task* task);
void DisplayWalkerMissile(Task* task);  // third display pass
void WalkerBarrageShotWait(Task* task);
void WalkerBarrageShotExec(Task* task);
void WalkerBarrageShotExecArena(Task* task);
void DisplayWalkerBarrageShot(Task* task);  // main display
void WalkerBeamExec(Task* task);
void DisplayWalkerBeam(Task* task);  // third display pass
