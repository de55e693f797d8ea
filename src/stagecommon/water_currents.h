// The helpers of the water currents: a horizontal stream's push and inside
// test, a rising column's speck, the destructor that frees a current's speck
// task, the slight vibration a floating player gets, and the record the
// speck tasks keep.
//
// A stream lies on its placement: position = the upstream end of its axis,
// Y angle = its direction (it flows toward (-sin Y, 0, -cos Y)), scale x = its
// radius, scale y = its length.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/stagecommon/water_debris.h"

// The record of a current's speck task (in its velocity-work slot): the
// specks relative to the task's position, their count, the current's slot
// that holds the speck task (cleared by the destructor while it still holds
// it) and the specks' travelled distances (streams only, else null).
struct CurrentSpecks {
    VxVector* specks;
    int32_t count;
    Task** ownerSlot;
    float* distances;
};
KORVALE_ASSERT_LAYOUT32(sizeof(CurrentSpecks) == 16, "CurrentSpecks is 16 bytes");

// The most specks a current has: the counts come from the placement's scales.
constexpr int32_t kCurrentSpecksMost = 4096;
// The speck count of a current whose cross-section radius is `radius` and
// length (or height) `length`: (radius / 10)^2 x (length / 10) x 0.5 through
// the project's float-to-int conversion, clamped to 0..4,096 (a bad or huge
// scale gives at most that many, never a wrapped size).
int32_t CurrentSpeckCount(float radius, float length);

// The stream's inside test and push strength, the column's random point and
// the current's destructor that frees its speck task are the water debris's
// (src/stagecommon/water_debris.h: StreamInside, StreamStrength,
// RandomPointInColumn, FreeDebrisChild).

// The speck task's destructor: clears the current's slot when it still holds
// the task, frees the specks, the distances and the record.
void CurrentSpecksDestructor(Task* task);
// The record of a speck task (null without one).
CurrentSpecks* CurrentSpecksOf(const Task* speckTask);

// The slight vibration of a floating player: the level-2 task
// "VibSlightExec" (src/stagecommon/last_kit.h) with strength 2, value 20, a
// pulse every 30 frames, 3 pulses. Null when the task or its work cannot be had.
Task* CreateVibSlight(int32_t player);
constexpr int32_t kVibSlightCurrentStrength = 2, kVibSlightCurrentValue = 20, kVibSlightCurrentPeriod = 30,
                  kVibSlightCurrentPulses = 3;
