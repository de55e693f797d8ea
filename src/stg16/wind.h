// Stage 16's columns of wind ("WIND", row 58 of the stage's list) and the
// rocks they throw up.
//
// A column stands on its placement: position = the centre of its base, scale
// x = the base radius r0, scale y = the height H, scale z = the top radius r1
// (r0 = r1: a cylinder, else a cone narrowing toward its top); bit 0 of the X
// angle makes it always active (it then takes players at its full radius and
// throws no rocks). A player inside is pushed up by the pulsing lift
// (WindLiftSpeed of src/stagecommon/stage_helpers.h), drifted toward the axis
// in a cone, held below height 1,110, and the pad of port 0 buzzes once on
// entry. A cone whose top passes the floors' dividing height 600 narrows only
// up to 600, and a player at or above 600 meets a cylinder there.
//
// The column keeps its own state in its task:
// - the work's next-action byte (player 0) and character byte (player 1):
//   the steps spent inside in a rising action, up to 127;
// - the word after the flags: the live rocks of the column;
// - the Z angle: the players inside (bit 0 player 0, bit 1 player 1);
// - the first spare word: the first rock of its list; the second: the live
//   fragments;
// - the user work (WindHeights): the players' heights of the last two steps.
// The destructor frees every rock and its two matrices and clears the spare
// words, so the task's free finds no record of the column's there.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

// A rock thrown up by a column: a record of the memory manager in its
// column's doubly linked list, its two matrices allocated apart.
struct FlyingRock {
    int32_t sizeClass;  // 1 to 5
    float alpha;        // 1 at birth; falls by 1/15 a step above the column top
    VxVector pos;
    VxVector velocity;
    VxVector acceleration;  // set each step
    VxAngle3 angles;
    VxAngle3 spin;  // added to the angles each step
    VxVector scale;
    uint8_t fragment;          // 1 for the pieces of a split or a chip: they never split or chip
    uint8_t matrixReady;       // 1 once the matrices hold a pose
    VxMatrix* matrix;          // the current pose (translation and turn; the scale is the draw's)
    VxMatrix* previousMatrix;  // the pose of the step before
    FlyingRock* previous;
    FlyingRock* next;
    Task* owner;  // the column
};
KORVALE_ASSERT_LAYOUT32(sizeof(FlyingRock) == 104, "FlyingRock is 104 bytes");

// The column's user work: the players' heights of the previous and of the
// current step (player 1's pair only in two-player play).
struct WindHeights {
    float previous0;
    float current0;
    float previous1;
    float current1;
};
KORVALE_ASSERT_LAYOUT32(sizeof(WindHeights) == 16, "WindHeights is 16 bytes");

// The row: work flags 0x0A (object and user work), level 2, flags 0x0001,
// range 1,500.
constexpr float kWind16RangeSquared = 2250000.0f;
// The bit of the X angle for an always-active column.
constexpr int32_t kWindAlwaysActive = 0x1;
// The dividing height of the cones and the highest a player is carried.
constexpr float kWindConeLimit = 600.0f;
constexpr float kWindHeightLimit = 1110.0f;
// A column's rocks: at most 250, of which at most 150 are fragments; new rocks
// rise only while fewer than 100 besides the fragments live.
constexpr int32_t kWindRockCap = 250;
constexpr int32_t kWindFragmentCap = 150;
constexpr int32_t kWindRockSpawnCap = 100;
// Fragments a split makes (in two-player play the first three of the table).
constexpr int32_t kWindSplitPieces = 5;
constexpr int32_t kWindSplitPieces2P = 3;

// The object list's loader (the first exec): CheckRangeOut with the slot's
// range (168,100 without a slot), then the exec, display and destructor, an
// empty rock list and the players' heights of now.
void ObjectWind16(Task* task);
void Wind16Exec(Task* task);
void Wind16Display(Task* task);
void Wind16Destructor(Task* task);

// The column's state (see above); null or 0 without the task or its work.
FlyingRock* WindRockList(const Task* column);
int32_t WindRockCount(const Task* column);
int32_t WindFragmentCount(const Task* column);
int32_t WindInsideMask(const Task* column);
WindHeights* WindHeightsOf(Task* column);

// Whether the point lies inside the column as the exec tests a player there
// (cone or cylinder by the point's height and the column's flag).
bool IsInsideWindColumn(const Task* column, const VxVector& point);
// The height of a cone's apex above its base (the narrowing ends at 600 for a
// column whose top passes it); 0 for a cylinder.
float WindConeApexHeight(const Task* column);

// The slight vibration of the player's pad ("VibSlightExec_stg16"): strength
// 2, value 20, a pulse every 20 steps, three pulses. Null when the task or its
// work cannot be had.
Task* StartWindVibration(int32_t player);
constexpr int32_t kWindVibStrength = 2, kWindVibValue = 20, kWindVibPeriod = 20, kWindVibCount = 3;

// A new rock of the column at the point (null when refused: 250 rocks, 100
// besides the fragments, or no memory).
FlyingRock* SpawnFlyingRock(const VxVector* point, Task* column);
// One step of a rock; it may free the rock (faded, or split).
void StepFlyingRock(FlyingRock* rock);
// The split: the fragments of the table at the rock's points, four dust
// puffs, and the rock freed. The chip: one fragment of size 5; the rock goes on.
void SplitFlyingRock(FlyingRock* rock);
void ChipFlyingRock(FlyingRock* rock);
// Unlinks and frees the rock with its matrices.
void FreeFlyingRock(FlyingRock* rock);
// The rock with its current matrix and scale: the first rock model for a
// whole rock, the fragment model of its size class for a fragment; tinted
// with its alpha below 1. A missing model draws as a plain box.
void DrawFlyingRock(FlyingRock* rock);
