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

// The stream's push strength at the frame for a player at horizontal distance
// `distance` from the stream's origin:
// ((cos(frame x 1024) + 1) x 0.125 + 0.75) x (1.5 - distance / length) x 0.3.
float StreamStrengthAt(uint32_t frame, float distance, float length);
// The same for the stream's work and player 0 at the current frame (0
// without the player, the work or a length).
float StreamStrength(const ObjectWork* stream);
// 1 when the point lies in the stream: within scale x of the stream's height,
// its projection on the axis strictly between the ends and its distance from
// the axis below scale x; else 0 (also without a length).
int32_t StreamInside(const ObjectWork* stream, const VxVector* point);

// One speck of a rising column of the given height and radius: a random
// direction round the axis at a distance rand x radius x 0.8, a height
// rand x height (relative to the column's base).
void MakeColumnSpeck(VxVector* out, float height, float radius);

// A destructor: frees the child task held in the task's user-work slot (a
// stream's speck task) and clears the slot, so the task's free finds no
// record there.
void FreeStreamChild(Task* task);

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
