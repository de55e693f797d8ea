// The enemy laser: a short-lived effect an enemy creates at its muzzle. A
// glow gathers energy (charge), then a beam grows out of the muzzle to its
// full length (extend), flies straight along its velocity (fly), hurts the
// players it touches, and bursts at the first wall, floor, ceiling or touch
// (fade) before its task ends.
//
// A laser is either a child of the firing enemy's task (so the enemy can keep
// the charging glow at its muzzle and re-aim it while it turns) or a free
// level-3 task "EnemyLaserExecutor". Its texture list "E_LASTEX" is kept for
// the stage by a "ManTex" holder (the enemy texture holder of slot 6).
//
// ObjectWork use: the action byte the state, the 16-bit word after the flags
// the frames lived, angles x and y the flight's pitch and yaw and z the
// beam's spin; scale x the glow scale (0.02 to 1.0) while charging and the
// burst scale (5.0 to 25.0) while fading, scale y the fade amount (0.0 down
// to -1.0), scale z the beam's current half length. EnemyWork: `velocity`
// the flight velocity, `float2` the target half length, `home` the start.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/enemy/enemy.h"
#include "src/kernel/task.h"

struct VxChunkModel;

// Laser states (the ObjectWork action byte).
constexpr uint8_t kLaserCharge = 0;
constexpr uint8_t kLaserExtend = 1;
constexpr uint8_t kLaserFly = 2;
constexpr uint8_t kLaserFade = 3;
constexpr uint8_t kLaserDone = 4;

// The parent's ObjectWork flag a child laser sets in every charge frame.
constexpr uint16_t kLaserParentCharging = 0x0800;

// Creates a charging laser at `position` of the given length flying with
// `velocity` (units per frame). `parent` is the firing enemy's task (the
// laser becomes its child) or null (a level-3 task). Plays 0x4001 at the
// position. Null when no task or ObjectWork can be had.
Task* CreateEnemyLaser(Task* parent, const VxVector* position, float length, const VxVector* velocity);
// As CreateEnemyLaser, but the laser starts extending (glow scale 1.0) and
// 0x4002 plays instead.
Task* CreateEnemyLaserShot(Task* parent, const VxVector* position, float length, const VxVector* velocity);
// The beam of a fixed gun that charges on its own: a laser of the given
// length already extending from `origin` along `direction` (units per
// frame), a child of `owner` or, without one, a level-3 task; its sound plays
// at the origin (CreateEnemyLaserShot).
Task* FireEnemyLaser(Task* owner, const VxVector* origin, float length, const VxVector* direction);
// Re-aims the parent's first charging child laser: a given position replaces
// its position, a given velocity its velocity and flight angles. Nothing
// happens without a charging laser.
void AimEnemyLaser(Task* parent, const VxVector* position, const VxVector* velocity);
// The laser's collision, EnemyWork, state, scales, flight angles, surface
// parameters, destructor and display. A velocity without length gives
// angles 0.
void SetupEnemyLaser(Task* task, float length, const VxVector* velocity);
// Loads "E_LASTEX" and creates its holder when the holder is empty.
void LoadEnemyLaserTextures();
// The holder's destructor: releases "E_LASTEX" and empties the holder.
void ReleaseEnemyLaserTextures(Task* task);

void EnemyLaserExecutor(Task* task);
// Third display pass: the glow while charging, the beam while extending or
// flying; nothing after an impact.
void DisplayEnemyLaser(Task* task);

extern EnemyTexHolder EnemyLaserTexHolder;
// The built-in glow and beam models (the beam runs along z; a z scale of
// 0.2 x the half length covers the whole beam).
VxChunkModel* EnemyLaserGlowModel();
VxChunkModel* EnemyLaserBeamModel();
