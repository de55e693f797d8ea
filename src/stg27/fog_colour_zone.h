// "FOGCOL" (row 67 of stage 27's list and of stage 55's): an invisible box
// zone that raises the stage's flash while screen 0's camera is inside it.
// The low 12 bits of angle x give the ramp length N in frames (0 counts as
// 1; N is the task's second spare word), angle y the box's heading, the
// position its centre and parameters x, y and z its half sizes along its own
// axes. Each frame the camera is taken into the box's frame; strictly inside
// (the boundary is outside) the ramp counter C (the work's 16-bit spare word)
// counts up to N, outside it drops to 0; stage 27's `LightBombLevel` is then
// raised by C / N. Only screen 0's camera counts, also in two-player play.
// No model and no collision.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

void LoadObjectFogColour(Task* task);
void ObjectFogColourExec(Task* task);

// The ramp length of an angle x word (its low 12 bits, at least 1).
int32_t FogColourRampLength(int32_t angleX);
// A zone's ramp length N and counter C.
int32_t FogColourRampOf(const Task* task);
int32_t FogColourCounterOf(const Task* task);
