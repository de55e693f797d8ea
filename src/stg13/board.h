// Stage 13's board stretch: the trigger spheres that put players onto the
// board or take them off it ("BOARDCOL"), and the board itself ("BOARD"),
// which lies at its placement until its player rides it, then follows the
// rider (the shared BoardFollowExec), draws in the rider's board pose with a
// top-down shadow, and rolls away once dropped.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"

struct VxObject;
struct VxTexlist;
struct VxMotion;
struct TopDownProjectionTarget;

// ---- BOARDCOL
//
// Placement: position = sphere centre, scale X = radius - 10, angle X bit 0
// the kind (1 start riding, 0 stop riding). The action byte keeps the fired
// bits (bit 0 player 0, bit 1 player 1).
constexpr uint8_t kBoardStartAction = 34;
constexpr uint8_t kBoardStopAction = 15;
// The player actions of a board ride (a start trigger re-arms in two-player
// play once its player rides, a stop trigger once he no longer rides).
constexpr uint8_t kBoardRideActionFirst = 76, kBoardRideActionLast = 82;
void ObjectBoardCol(Task* task);
void ObjectBoardColExec(Task* task);

// ---- BOARD
//
// One look of the board: its model tree, its texture list and its motion
// for each board motion of the rider (121 to 144; null: the still pose).
constexpr int kBoardLookMotions = 24;
struct BoardLook {
    Ref32<VxObject> tree;
    Ref32<VxTexlist> texlist;
    Ref32<VxMotion> motions[kBoardLookMotions];
};
static_assert(sizeof(BoardLook) == 104, "BoardLook is 104 bytes");
// The looks: the default (one-player play, and the fallback), then by the
// rider's character kind in two-player play: kind 1, kind 8, kind 12, others.
enum class BoardLookKind { Default, Kind1, Kind8, Kind12, Other };
constexpr int kBoardLookCount = 5;
// Takes the looks from the stage data (a look that is missing or unsound is
// none: the board then draws as a plain built-in shape; said once). Called by
// the board's load; tests may call it again after changing the module.
void Stg13TakeBoardLooks();
// The look a rider of that character kind gets (null: the plain shape).
const BoardLook* BoardLookFor(bool twoPlayer, int32_t characterKind);
// The look kind a rider of that character kind gets.
BoardLookKind BoardLookKindFor(bool twoPlayer, int32_t characterKind);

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
