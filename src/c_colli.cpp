// Collision records: see c_colli.h.
#include "src/c_colli.h"

#include "src/memory.h"
#include "src/task.h"

static const char kCollisionSource[] = "..\\..\\src\\c_colli";

int32_t CollisionPassCount = 0;
int32_t CollisionListResets = 0;

void CollisionFree(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    CollisionRecord* record = task->objectWork->collision;
    if (record == nullptr) return;
    // A shape array that is not one of our blocks (the caller's static array)
    // is refused by the memory manager and left alone.
    if (record->shapes != nullptr) FreeTagged(record->shapes, kCollisionSource, 0);
    record->shapes = nullptr;
    FreeTagged(record, kCollisionSource, 0);
    task->objectWork->collision = nullptr;
}

void ResetCollisionLists() { ++CollisionListResets; }

void RunCollisionPass() { ++CollisionPassCount; }
