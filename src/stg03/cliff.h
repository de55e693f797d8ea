// Stage 3's collapsing cliff "GAKE ": a stretch of cliff in six solid pieces
// (child tasks) that, once a player comes within |scale x| of the point 520
// above the placement, shake for 90 frames with dust and a rumble and then
// sink one after another, each after its start delay, to its resting depth,
// trailing dust and carrying its riders (each piece is a land-pool node in
// the dynamic collision list, moving land). While the collapse goes on,
// players inside a fixed band of the stage feel the controller rumble every
// 13th stage frame.
//
// The parent's ObjectWork: action = triggered, nextAction = the landed bits
// (bit n: piece n at rest), spare = frames since the trigger. The placement:
// |scale x| the trigger radius, x angle bit 0 the second timing table (else
// the third in mission 4, else the first). The record (user-work slot): the
// six land-pool nodes (null when the pool was empty: the piece is drawn,
// never solid) and the six drop records. A piece's ObjectWork: character =
// its index; it copies the parent's position and angles.
#pragma once
#include <cstdint>

struct Task;
struct LandObjectNode;

constexpr int32_t kCliffPieces = 6;
constexpr float kCliffRangeSquared = 25000010.0f;
constexpr float kCliffTriggerHeight = 520.0f;
constexpr int32_t kCliffShakeFrames = 90;
constexpr uint8_t kCliffAllLanded = 0x3F;
// The rumble: every 13th stage frame, players with x in [9900, 10790] within
// 1000 horizontally of the placement.
constexpr uint32_t kCliffRumbleEvery = 13;
constexpr float kCliffRumbleMinX = 9900.0f, kCliffRumbleMaxX = 10790.0f, kCliffRumbleReach = 1000.0f;

// One row of a timing table.
struct CliffTiming {
    float heightOffset;
    float restDepth;
    float speedLimit;
    int32_t delay;
};
// The first table, the second (x angle bit 0) and the third (mission 4).
extern const CliffTiming kCliffTimingFirst[kCliffPieces];
extern const CliffTiming kCliffTimingSecond[kCliffPieces];
extern const CliffTiming kCliffTimingThird[kCliffPieces];

struct CliffDrop {
    float depth;
    float wobble;
    float speed;
    int32_t frame;
};
struct CliffWork {
    LandObjectNode* land[kCliffPieces];
    CliffDrop drop[kCliffPieces];
};
CliffWork* CliffWorkOf(const Task* task);
// The table a cliff uses.
const CliffTiming* CliffTimingOf(const Task* cliff);

void CliffLoad(Task* task);  // "GAKE "
void CliffExec(Task* task);
void CliffDestructor(Task* task);
void CliffPieceLoad(Task* task);
void CliffPieceExec(Task* task);
void CliffPieceDisplay(Task* task);
void CliffPieceDestructor(Task* task);
