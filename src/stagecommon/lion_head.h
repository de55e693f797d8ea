// The carried objects with a small animal inside: stage 25's lion head and
// stage 26's vase (one exec, ObjectLionHeadExec, and one loader with each
// kind's shapes and values).
//
// Angle Z's low byte holds the chance and kind of the animal: high nibble h,
// low nibble k. It is kept in the ObjectWork byte after the kind byte (the
// kind byte is the contact kind). The first time a player lifts the object
// (saved byte still 0) it frees, when h >= 1, an animal of selector k mod 3
// with chance h x 0.1 + 0.05. While carried it faces 0x4000 less its
// carrier's angle Y. Without a move record it stays where it was placed.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct CollisionShape;

// What differs between the carried kinds.
struct CarriedAnimalKind {
    const CollisionShape* shapes;
    int32_t shapeCount;
    int32_t value;  // the velocity work's thirteenth 32-bit field
    float bounce;   // the move record's floor restitution
    TaskCallback display;
    const char* label;  // "stage 25: ... a lion head": said when no move record can be had
};

// The loader of the kinds: range check, the exec, display and move-record
// destructor, the chance byte kept, the shapes (class 4), carriable when the
// task has a velocity work, the move record in the aux-work slot (while it
// is free), next action 0 and the value.
void LoadCarriedAnimalObject(Task* task, const CarriedAnimalKind& kind);

// The exec of the lion head and of the vase.
void ObjectLionHeadExec(Task* task);

// The chance of an animal for a chance byte (0 when its high nibble is 0),
// and its selector (low nibble mod 3).
double LionHeadAnimalChance(uint8_t chance);
int32_t LionHeadAnimalSelector(uint8_t chance);
