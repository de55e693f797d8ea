// The warp sequence the warp pads share: a pad touched by a player while its
// trigger holds fades the screen to black, sets player 0 down at the pad's
// destination (the placement's parameters) facing 0x4000 minus its exit
// angle, puts the camera behind him, fades back in and gives control back.
// Each kind of pad brings its own trigger test and says which of the
// camera reset, the sparkles and the scene light it uses (WarpSequenceKind).
//
// Task records: the ObjectWork (kind byte the size, the 16-bit spare word
// the exit angle, scale the destination) and the task's second spare word,
// the warp counter: 0 idle, 1 to 116 the frame of a running warp.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

constexpr int32_t kWarpMoveFrame = 75;          // fade out up to here, then the move
constexpr int32_t kWarpControlBackFrame = 116;  // HUD and pause given back, counter 0
constexpr int32_t kWarpSparkleFrameA = 58, kWarpSparkleFrameB = 66;
constexpr int32_t kWarpSparkleStep = 2048;  // one sparkle every 2,048 of a turn
constexpr int32_t kWarpArrivalActionNumber = 15;
constexpr uint32_t kWarpBlack = 0xFF000000u;

// What a kind of pad adds to the sequence.
constexpr uint8_t kWarpResetsCamera = 0x01;  // camera 0 put behind the player at the destination
constexpr uint8_t kWarpSprays = 0x02;        // sparkles through the sparkle hook
constexpr uint8_t kWarpSceneLights = 0x04;   // both players' lights made the scene light
constexpr uint8_t kWarpStopsClock = 0x08;    // the stage clock stopped while the warp runs

struct WarpSequenceKind {
    // Player 0's actions that let a touch start the warp (count 0: any
    // touch does) and the least trigger value (its motion frame).
    uint8_t actions[4];
    uint8_t actionCount;
    uint8_t flags;
    float leastTrigger;
};

// The upright pad (the common warp exec, ObjectWarpExec): actions 65 to 67
// from trigger value 10.0; camera, sparkles and scene lights; besides the HUD
// the stage clock is stopped until the control comes back.
extern const WarpSequenceKind kWarpUprightPad;
// The flat pad: actions 61, 62, 63, 78 from 0.5; camera and sparkles.
extern const WarpSequenceKind kWarpFlatPad;
// The invisible volume: any touch; the scene lights, no camera reset, no
// sparkles.
extern const WarpSequenceKind kWarpVolume;

// The counter (0 idle).
int32_t WarpCounter(const Task* task);
// Whether player 0 is in one of the kind's actions at its least trigger value.
bool WarpTriggerHolds(const WarpSequenceKind& kind);
// One frame of the sequence: while idle the range check (false when it
// freed the pad), the running frames' fades, sparkles, the move and the
// return of control, the start on a touch while idle, and the collision
// registered. True while the pad lives.
bool RunWarpSequence(Task* task, const WarpSequenceKind& kind);
