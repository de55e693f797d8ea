// The enemy kernel: on the record of src/object/enemy_work.h (its layout,
// allocation, lookup, group counts, destructor, the bounce of a player who
// jumps on an enemy, and the outside calls), the allocation with a group id,
// the common damage test, the common defeat and the per-stage texture holders.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/object/enemy_work.h"

struct VxTexlist;

// The treasure-hunt kind of pieces hidden in enemies.
constexpr int32_t kHuntKindEnemy = 10;
// The range of a task without a placement slot (410 squared).
constexpr float kEnemyDefaultRange2 = 168100.0f;

// ---- Interfaces ----

// AllocEnemyWork, then the group id from the low byte of the y angle (the
// angle keeps bits 8-15), the treasure-hunt registration and the group count.
EnemyWork* AllocEnemyWorkWithId(Task* task);

// 1 when the enemy was hurt this frame (the collision hit flag 0x4, or inside
// a live blast area), else 0.
int32_t EnemyCheckDamage(ObjectWork* object, EnemyWork* enemy);
// `previousPosition` = the position; a hidden piece moves with the enemy.
void EnemySavePosition(EnemyWork* enemy, const ObjectWork* object);
// The common part of a defeat: the hidden piece, the projectile credit, the
// group count, ObjectWork flag 0x100, the burst, sound and drops.
void EnemyDefeated(ObjectWork* object, EnemyWork* enemy);
// The attacking player of the enemy's next class-0 hit: 0 or 1, else -1.
int32_t EnemyAttackingPlayer(Task* task);

// ---- Small helpers the enemy kinds share ----

// Sets or clears bits of the ObjectWork flags.
inline void SetObjectWorkFlag(ObjectWork* object, uint16_t flag, bool on) {
    object->flags = uint16_t(on ? (object->flags | flag) : (object->flags & ~flag));
}
// The variant of the kinds that keep it in the next-action byte.
inline int32_t EnemyVariant(const ObjectWork* object) { return object->nextAction; }
// The value moved toward the target by the step, not past it.
inline float StepToward(float value, float target, float step) {
    if (value < target) return value + step > target ? target : value + step;
    if (value > target) return value - step < target ? target : value - step;
    return value;
}
// The squared distance of two points.
inline float PointDistanceSquared(const VxVector& a, const VxVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}
// An angle's low 16 bits as a signed turn (-0x8000 to 0x7FFF).
inline int32_t SignedAngle16(int32_t angle) { return int16_t(uint16_t(angle)); }

// ---- Texture holders ----

// One per texture list an enemy kind uses: the level-0 "ManTex" task that
// keeps the list loaded for the stage (null while none), the archive name and
// the list.
struct EnemyTexHolder {
    Task* task;
    const char* name;
    VxTexlist* list;
};
// Loads the list and creates its holder task when the holder is empty.
void LoadEnemyTexHolder(EnemyTexHolder* holder);
// The holder task's destructor: releases the list and empties the holder.
void EnemyTexHolderDestructor(Task* task);
