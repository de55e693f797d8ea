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
