// The board players ride, as the stages that place one draw it (stage 13's
// road and stage 10's docks): its looks (a model tree, a texture list and a
// motion for each board motion of the rider), the look a rider gets, and the
// board's main display, which draws it in its rider's board pose while ridden
// and still where it lies otherwise. Each stage takes its own looks into the
// one set the display draws with when its board loads.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"

struct VxObject;
struct VxTexlist;
struct VxMotion;

// The player actions that start a board ride and end it (argument 0).
constexpr uint8_t kBoardStartAction = 34;
constexpr uint8_t kBoardStopAction = 15;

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

// Takes the looks the board draws with, one for each look kind in the order
// of BoardLookKind (null: none). With `checked` each look must lie whole in
// the data module with a sound tree, its texture list and motions inside it;
// a look that is not is none. Gives the bits (1 << kind) of the looks refused,
// for the stage to say so.
uint32_t TakeBoardLooks(const BoardLook* const (&looks)[kBoardLookCount], bool checked);
// Forgets the looks (every board then draws as the plain built-in board).
void ForgetBoardLooks();
// The look kind a rider of that character kind gets.
BoardLookKind BoardLookKindFor(bool twoPlayer, int32_t characterKind);
// The look a rider of that character kind gets: its kind's, else the default
// (null: the plain board).
const BoardLook* BoardLookFor(bool twoPlayer, int32_t characterKind);

// The material flags every board draw leaves cleared.
constexpr uint32_t kBoardDrawFlags = 0x2400u;
// The plain board drawn without a look: half sizes and colour.
constexpr float kPlainBoardHalfWidth = 6.0f, kPlainBoardHalfHeight = 1.0f, kPlainBoardHalfLength = 16.0f;
constexpr uint32_t kPlainBoardColour = 0xFFE0A020u;

// The board's player (its next-action byte: 0 or 1).
int32_t BoardRider(const Task* task);
// Pushes the board's matrix: its own pose (while ridden the rider's position
// and angles, half a turn about Y, kept by BoardFollowExec), turned about Z,
// X, then Y. False (nothing pushed) with the stack full.
bool PushBoardMatrix(const Task* task);
// Draws the board at the current matrix in the pose its state calls for:
// ridden (action 1), the look's motion for the rider's board motion at his
// frame (while he blends two motions, the two blended at his ratio); else,
// and outside the board motions, the still pose.
void DrawBoardPose(const Task* task);
// The board's main display: only while its rider's ObjectWork exists, the
// board in its pose, then the material flags 0x2400 cleared.
void BoardMainDisplay(Task* task);
