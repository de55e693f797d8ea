// Sparks: short glowing streaks thrown from a point, each a small level-3
// task that flies under gravity and is drawn as a line along its flight.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct SparkWork {
    int16_t life;
    uint32_t colour;  // 0xAARRGGBB
    VxVector sparkPosition;
    VxVector sparkVelocity;
};
static_assert(sizeof(SparkWork) == 32, "SparkWork is 32 bytes");

// `count` level-3 sparks from the point, thrown along the direction or, when
// it is null, freely; the index of the last one modulo 4, 0 when none was made
// or one could not be made.
int32_t CreateSparks(int32_t count, const VxVector* position, const VxVector* direction);
void SparkExecute(Task* task);
void SparkDisplay(Task* task);
