// Stage 18's water currents: the rising columns ("WIND") that lift the
// players inside them and the horizontal streams ("SIDEWIND") that push
// player 0 along, each with its drifting specks, its rushing sound and the
// slight vibration of a player floating in it.
//
// A column stands on its placement: position = the centre of its base, scale
// x = the base radius, scale y = the height, scale z = the top radius (equal
// to scale x: a cylinder, else a cone narrowing toward its top); bit 0 of the
// X angle shows specks and plays the sound. The column keeps the players
// inside in its Z angle (bit 0 player 0, bit 1 player 1) and the players'
// heights of the last frame in its user work (ColumnHeights); its speck task
// in its velocity-work slot.
//
// A stream lies on its placement (src/stagecommon/water_currents.h); its
// speck task is held in its user-work slot. Only player 0 is pushed, and
// never while he rides (action 87).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/stagecommon/water_currents.h"

namespace stg18 {

// The column's user work: f32 player 0's height of the last frame in the
// second word, player 1's in the fourth.
struct ColumnHeights {
    float unused0;
    float height0;
    float unused1;
    float height1;
};
KORVALE_ASSERT_LAYOUT32(sizeof(ColumnHeights) == 16, "ColumnHeights is 16 bytes");

// The rows: WIND work flags 0x0A, SIDEWIND 0x02, both level 2, row flags 0.
constexpr uint32_t kColumnWorkFlags = 0x0A;
constexpr uint32_t kStreamWorkFlags = 0x02;
// X angle bit 0 of a column: specks and sound.
constexpr int32_t kColumnSpecksAndSound = 0x1;
// The currents' rushing sound (a row of the stage's effect table).
constexpr int32_t kCurrentSoundEffect = 6;
// The action of a rider (never pushed by a stream), the action the currents
// request, and the falling action whose new cycles start the slight vibration.
constexpr uint8_t kCurrentRiderAction = 87;
constexpr uint8_t kCurrentPushAction = 8;
constexpr uint8_t kCurrentFallAction = 10;
// The entry vibration of a column: value 20, default length, strength 3.
constexpr int32_t kColumnEntryValue = 20, kColumnEntryStrength = 3;

// The column: load (the object list's first exec), exec, destructor (sets
// the speck task's exec to FreeTask and clears the slot); display EmptyFunction.
void ObjectWind(Task* task);
void ObjectWindExec(Task* task);
void ObjectWindDestructor(Task* task);
// The players inside the column (bit 0 player 0, bit 1 player 1).
int32_t ColumnInsideMask(const Task* column);
// Whether the point lies inside the column (cylinder or cone, as the exec
// tests a player).
bool InsideColumn(const ObjectWork* column, const VxVector& point);
// The column's loudness for a camera eye at distance d from its axis, less
// its top radius, above the water or not: (int)((75 - d) x 1.3333334
// (x 0.75 first above the water) - 75).
int32_t ColumnVolume(float d, bool aboveWater);

// The stream: load, exec; display EmptyFunction, destructor FreeDebrisChild.
void ObjectSideWind(Task* task);
void ObjectSideWindExec(Task* task);

// The speck tasks (children of the current, in its slot): null when refused.
Task* CreateRisingSpecks(Task* column, int32_t count, Task** slot);
Task* CreateStreamSpecks(Task* stream, int32_t count, Task** slot);
void RisingSpecksExec(Task* task);
void StreamSpecksExec(Task* task);
void CurrentSpecksDisplay(Task* task);
// The speck task of a current (null without one).
Task* ColumnSpeckTask(const Task* column);
Task* StreamSpeckTask(const Task* stream);

// 1 only when viewport 0's land visibility mask holds 0x200000, the current
// viewport's camera eye is below the water level of area 0, and player 0 is in
// neither box above the basin's floor; else 0.
int32_t SpecksVisible();

// The specks' billboards: half size 0.15, colour 0xFF809050.
constexpr float kCurrentSpeckHalfSize = 0.15f;
constexpr uint32_t kCurrentSpeckColour = 0xFF809050u;

}  // namespace stg18
