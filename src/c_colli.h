// Collision records as the rest of the game holds them. The collision pass and
// the shape tests are not here yet; what exists keeps the records, the lists'
// state and the calls that the frame and the task kernel make.
#pragma once
#include <cstdint>

struct Task;
struct CollisionShape;

// One per task that touches other tasks; hangs from `ObjectWork::collision`.
// The leading fields keep the record's layout; the rest is filled in with the
// collision pass.
struct CollisionRecord {
    uint16_t collisionClass;  // 0-9
    int16_t hitCount;
    uint16_t flags;
    uint16_t shapeCount;
    float radius;
    CollisionShape* shapes;  // owned copy (a tagged block) or the caller's array
};

// Frees the task's collision record and the shape copy it owns, and clears the
// pointer. A task without `ObjectWork` or without a record is left alone.
void CollisionFree(Task* task);

// Clears the per-frame collision lists and their counters (stage start).
void ResetCollisionLists();
// The per-logic-step collision pass over the frame's lists.
void RunCollisionPass();

// Calls made so far, for tests and diagnostics of the stand-in.
extern int32_t CollisionPassCount;
extern int32_t CollisionListResets;
