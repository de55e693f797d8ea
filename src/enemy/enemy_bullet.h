// The enemy bullet: the plain energy shot several enemies fire at the
// players. It flies straight at the speed it was given, rolls about its
// flight axis, leaves a short trail of fading copies, hurts through its
// collision sphere, bursts into sparks on ground or walls when asked to check
// them, and removes itself out of range, with its firing enemy, or 40 frames
// after it was spent.
//
// A bullet is either a free level-3 task "EnemyBulletExecutor" or a child of
// the firing enemy's task (then it dies with its parent). Its texture list
// "E_BULTEX" is kept for the stage by a "ManTex" holder.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/enemy/enemy.h"
#include "src/kernel/task.h"

struct VxChunkModel;

// Bullet states (the ObjectWork action byte).
constexpr uint8_t kBulletFlying = 0;
constexpr uint8_t kBulletSpent = 1;
constexpr uint8_t kBulletFinished = 2;

// Fires one bullet from the position with the velocity (units per frame).
// `parent` is the firing enemy's task or null; a non-zero `landCheck` runs
// the ground, ceiling and wall steps every frame. Nothing happens when no
// task or ObjectWork can be had.
void FireEnemyBullet(Task* parent, const VxVector* velocity, uint8_t landCheck, const VxVector* position);
// The bullet's collision, EnemyWork, scales, flight angles, surface
// parameters, destructor and display. A zero velocity gives angles 0.
void SetupEnemyBullet(Task* task, const VxVector* velocity);
// Loads "E_BULTEX" and creates its holder when the holder is empty.
void LoadEnemyBulletTextures();
// The holder's destructor: releases "E_BULTEX" and empties the holder.
void ReleaseEnemyBulletTextures(Task* task);

void EnemyBulletExecutor(Task* task);
void DisplayEnemyBullet(Task* task);
// One trail piece on even stage frames.
void SpawnEnemyBulletTrail(Task* bullet, const VxVector* position, const VxAngle3* angles, const VxVector* velocity);
void EnemyBulletTrailExec(Task* task);
void DisplayEnemyBulletTrail(Task* task);

// The flying and spent steps of the exec.
void EnemyBulletFly(Task* task, ObjectWork* object, EnemyWork* enemy);
void EnemyBulletLinger(ObjectWork* object);

// ---- Shared by the enemy shots (bullet, laser, capturing bullet) ----

// A shot's task running `exec`: a child of `parent` with an ObjectWork, or
// without a parent a free level-3 task `name` given one. Null when either
// cannot be had (a half-made task is freed at once).
Task* CreateShotTask(Task* parent, TaskCallback exec, const char* name);

// The shot's pitch (x) and yaw (y) along its velocity; a velocity without
// length gives angles 0 rather than the asin of a division by zero.
void AimShotAlong(ObjectWork* object, const VxVector& velocity);
// A shot's surface records: probe at the centre, clearance and wall radius
// 3, ground offset -3, home where it starts.
void SetShotSurfaces(EnemyWork* enemy, const ObjectWork* object);
// One frame of a spent shot's burst: scale x grows by 1.0 up to 25.0, then
// scale y falls by 0.05 (in single precision it first drops below -1.0 on
// the 20th step); the y angle turns by 256. True once the burst is over.
bool ShotBurstStep(ObjectWork* object);
// Loads the holder's list when the holder is empty; the holder task then
// frees it with `release`.
void LoadShotTextures(EnemyTexHolder* holder, void (*release)(Task* task));

extern EnemyTexHolder EnemyBulletTexHolder;
// The built-in bullet and trail-piece models.
VxChunkModel* EnemyBulletModel();
VxChunkModel* EnemyBulletTrailModel();

// The muzzle effects and the sparks of a bullet, gathered so that tests can
// record them.
struct EnemyBulletOutsideCalls {
    void (*smokePuff)(const VxVector* position, const VxVector* velocity, float size);
    int32_t (*sparks)(int32_t count, const VxVector* position, const VxVector* direction);
};
extern EnemyBulletOutsideCalls EnemyBulletCalls;
void ResetEnemyBulletCalls();
