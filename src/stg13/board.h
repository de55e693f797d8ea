// Stage 13's board stretch: the trigger spheres that put players onto the
// board or take them off it ("BOARDCOL"), and the board itself ("BOARD"),
// which lies at its placement until its player rides it, then follows the
// rider (the shared BoardFollowExec), draws in the rider's board pose with a
// top-down shadow, and rolls away once dropped.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"
#include "src/stagecommon/board.h"

struct TopDownProjectionTarget;

// ---- BOARDCOL
//
// Placement: position = sphere centre, scale X = radius - 10, angle X bit 0
// the kind (1 start riding, 0 stop riding). The action byte keeps the fired
// bits (bit 0 player 0, bit 1 player 1).
// The player actions the triggers request are the shared board's
// (kBoardStartAction, kBoardStopAction).
// The player actions of a board ride (a start trigger re-arms in two-player
// play once its player rides, a stop trigger once he no longer rides).
constexpr uint8_t kBoardRideActionFirst = 76, kBoardRideActionLast = 82;
void ObjectBoardCol(Task* task);
void ObjectBoardColExec(Task* task);

// ---- BOARD
//
// The looks, the look a rider gets and the main display are the shared
// board's (src/stagecommon/board.h). Takes stage 13's looks from the stage
// data into the shared board (a look that is missing or unsound is none: the
// board then draws as a plain built-in shape; said once). Called by the
// board's load; tests may call it again after changing the module.
void Stg13TakeBoardLooks();

// The shadow target's side and the half width of the square it sees.
constexpr int32_t kBoardShadowSize = 64;
constexpr float kBoardShadowHalfWidth = 20.0f;
constexpr float kBoardShadowRange = 60.0f;
// Placement: position and angles = the resting pose; angle X bit 0 = the
// player the board belongs to (copied into the next-action byte). Action byte
// 0 lying, 1 ridden, 2 dropped. The task's second spare word holds the
// shadow target.
void ObjectBoard(Task* task);
void ObjectBoardDisplay(Task* task);
void ObjectBoardPreDisplay(Task* task);
void ObjectBoardDestroy(Task* task);
TopDownProjectionTarget* BoardShadowTarget(const Task* task);
