// The explosion light flashes of the dark base (stages 11 and 58).
//
// While the stage lives, every explosion reaches SpawnLightBomb through the
// common ExplosionHook (the stage init installs it last and the free clears it
// first). An explosion of strength size x 0.1 above 0.1 feeds the nearest live
// flash within 130 units (its target raised by the strength, never above 2.0)
// or hangs a new flash above it in light slot 3 or 4: a "LightBombExec" task
// (level 3) whose shown intensity follows its target (halfway each frame)
// while the target fades by 0.97 a frame; below 0.1 the task frees itself.
// Its display (LightBombDisplay, src/stagecommon/light_bomb_display.h) makes
// its slot a warm spot light pointing down from 180 above the flash; its
// destructor unlights the slot at once and gives it back.
//
// The hook's scan counts the flash slots that are marked busy but hold no task;
// a far explosion opens a new flash only when that count is not 0. The table
// and the mask are kept in step, so the count stays 0: while a flash lives,
// every explosion feeds the nearest one.
//
// Stages 11 and 58 never live at the same time; they share these operations
// and this one table.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

// The flashes' tasks by light slot (only slots 3 and 4 are used), and a mask
// with bit j set while slot j holds a live flash.
constexpr int kLightBombSlotCount = 8;
constexpr int kLightBombFirstSlot = 3;
constexpr int kLightBombLastSlot = 4;
extern Task* LightBombSlots[kLightBombSlotCount];
extern uint32_t LightBombMask;

// The flashes' numbers.
constexpr float kLightBombStrengthPerSize = 0.1f;
constexpr float kLightBombLeastStrength = 0.1f;  // a strength not above it lights nothing
constexpr float kLightBombFeedReach = 130.0f;    // a nearer flash is fed
constexpr float kLightBombFeedMost = 2.0f;       // the hook raises a target no higher
constexpr float kLightBombTargetMost = 5.0f;     // a target is never higher
constexpr float kLightBombFade = 0.97f;          // the target's fade a frame
constexpr float kLightBombEnd = 0.1f;            // a target below it ends the flash

// The stage's ExplosionHook: the explosion's position and size (the velocity
// and the last value are not used).
void SpawnLightBomb(const VxVector* position, const VxVector* velocity, float size, float depthOffset);
// A flash's exec and destructor.
void LightBombExec(Task* task);
void LightBombDestructor(Task* task);

// A flash's target intensity (kept in its task's last spare word) and its
// shown intensity (its work's first scale value); 0 without a task.
float LightBombTarget(const Task* task);
void SetLightBombTarget(Task* task, float target);
float LightBombShown(const Task* task);

// Frees every live flash (each destructor gives its slot back) and empties the
// table and the mask.
void ClearLightBombs();
