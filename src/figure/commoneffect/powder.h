// Short-lived common character effects: puffs thrown off a character (drawn as
// coloured points) and speed lines around a fast character (fading segments).
// Each is one level-3 task with its record in the user slot; none keeps a
// pointer to its creator, and each ends by its own counter or when its owner's
// ObjectWork is gone.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/task.h"

// The puff record (kept in the task's user slot as the memory manager's block).
struct PowderRecord {
    int8_t owner;
    uint8_t pad;
    int16_t life;
    uint32_t colour;  // ARGB
    VxVector position;
    VxVector velocity;
};
static_assert(sizeof(PowderRecord) == 32, "PowderRecord is 32 bytes");

struct LineRecord {
    int8_t owner;
    uint8_t pad;
    int16_t life;
    uint32_t colour;  // ARGB
    VxVector start;
    VxVector end;
};
static_assert(sizeof(LineRecord) == 32, "LineRecord is 32 bytes");

// `count` "PowderExecute" tasks (none for 0 or less); stops at the first
// allocation failure.
void CreatePowder(const VxVector* position, int32_t count, const VxVector* velocity, int32_t owner);
void PowderExecute(Task* task);
void PowderDisplay(Task* task);

// `count` "LineExecute" tasks around the base point.
void CreateSpeedLines(int32_t owner, int32_t count, const VxVector* base, const VxVector* velocity);
void LineExecute(Task* task);
void LineDisplay(Task* task);
