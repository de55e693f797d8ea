// The turning iron balls "IRONBALL2": two iron balls at the ends of a bar that
// turns about a pivot at a constant speed. The balls roll over the ground as
// they sweep round, raise dust and leave ground marks; the pivot can also move
// up and down. Pivot and balls hurt whoever they touch.
//
// Stage data (fixture::AddIronBallStageData, tools/fixture/hazards_data.h
// writes a sample): the chunk models "korvaleIronBallPivot",
// "korvaleIronBallArm" and "korvaleIronBallBall"; plain boxes stand in where
// they are missing. The balls draw with the switch's texture list
// ("sikake_01_128").
//
// Set-file reading: position the pivot (its y at load is the base height);
// arm R = (scale X + 1) x 20; turn speed scale Y + 1 degrees a frame; scale Z
// the up-and-down amplitude; angle Z bits 0-1 options (bit 0: no dust and no
// ground marks; bit 1: the pivot moves up and down and is not set onto the
// floor). The load sets angles X and Y to 0: every iron ball starts with its
// arm along x.
//
// ObjectWork use: action byte the direction of the up-and-down motion (2 down,
// anything else up); fourth byte (`character`) the dust frame counter; the
// word after the flags (`spare`) the floor countdown; angle Y the turn angle.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"

constexpr uint32_t kIronBallNoDust = 0x1;
constexpr uint32_t kIronBallBobbing = 0x2;
constexpr float kIronBallNoFloor = -1000000.0f;
constexpr uint8_t kIronBallMovingDown = 2;

// The ball's own record (12 bytes, in the user-work slot).
struct IronBallWork {
    int32_t roll;      // the balls' roll about the arm, 65,536 a turn
    float baseHeight;  // the pivot's y at load
    float reserved;    // keeps the record's size
};
KORVALE_ASSERT_LAYOUT32(sizeof(IronBallWork) == 12, "the iron ball's record is 12 bytes");

// The models: the pivot, one half of the bar (along +x from the pivot, scaled
// by scale X + 1) and a ball. Tests may set an override in place of the data's.
constexpr int32_t kIronBallPivot = 0, kIronBallArm = 1, kIronBallBall = 2, kIronBallModelCount = 3;
struct VxChunkModel;
extern VxChunkModel* IronBallModelOverrides[kIronBallModelCount];

// The arm length, turn step and roll step a placement's scales give.
float IronBallArm(float scaleX);
int32_t IronBallTurnStep(float scaleY);
int32_t IronBallRollStep(float scaleX, float scaleY);

// The object-list row "IRONBALL2".
void ObjectIronBall2(Task* task);
void IronBall2Exec(Task* task);
void DisplayIronBall2(Task* task);
void DisplayIronBall2Marks(Task* task);  // the sorted display: ground marks
void IronBall2Destructor(Task* task);
IronBallWork* IronBallWorkOf(const Task* task);
// The floor height under the pivot (kIronBallNoFloor until one is found).
float IronBallFloor(const Task* task);
