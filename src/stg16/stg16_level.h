// Stage 16's two floors: the gorge floor and the land below height 600, and
// the upper land at or above it. Objects of one floor stand down (are freed)
// while the players are all on the other one.
#pragma once
#include "port/vx_math.h"

struct Task;

// The height that divides the two floors.
constexpr float kStg16LevelHeight = 600.0f;

// True when the point lies on the other floor than player 0 (one-player
// play), or than both players (two-player play). A missing player counts as
// being on the point's floor.
bool IsOnOtherLevel(const VxVector& point);

// The stand-down test of an object's load and of its every step: frees the
// task and gives true while the players are all on the other floor, and
// otherwise gives true when the range test has taken the task away.
bool Stg16LevelOrRangeGone(Task* task);
