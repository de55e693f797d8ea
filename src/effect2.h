// Common effects other modules call: the twinkle particle of the emblem display
// and the smoke task of stages 39 and 51. The effect code is not here yet.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/task.h"

// One twinkle particle; the stand-in counts them.
void SpawnTwinkle(const VxVector* position, const VxVector* velocity, float size);
extern int32_t TwinklesSpawned;

// The smoke task of stages 39 and 51; byte 3 of its ObjectWork is the player.
void BrokenDownSmokeExec(Task* task);
