// The motion of the machine stages' moving platforms (the last step, the steps
// and the last story stage's steps): five modes chosen by the placement.
//
// Placement: angle x bits 0-3 (mod 6) the mode (0 still, 1 up-down run, 2
// sideways run, 3 quarter swing, 4 lift up first, 5 lift down first), bits
// 8-15 the call count n (a lift at its far end comes back when a player is
// within 20 n + 20 of the start point); angle y the facing; angle z the
// direction of travel (a turn about y); scale x the distance or the swing
// radius; scale y + 0.1 the speed; trunc(scale z + 0.1) the dwell frames.
//
// Modes 1-3 run on the stage frame counter, so platforms with equal settings
// move in step. Their half period is at least one frame, and every float of
// the placement reaches an integer through crt::FloatToInt, so an odd
// placement (a zero distance, a NaN or a huge scale) still has a defined,
// bounded motion.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

// The placement fields as the platforms read them.
struct StepMotionParams {
    int32_t mode;       // 0-5
    int32_t callCount;  // n
    int32_t facing;     // angle y
    int32_t direction;  // angle z
    float distance;     // scale x
    float speed;        // scale y (used as scale y + 0.1)
    float dwell;        // scale z (used as trunc(scale z + 0.1))
    float swingFactor;  // degrees to angle units of the swing (65536 / 360)
};
StepMotionParams StepMotionParamsOf(const ObjectWork& placed);

// The timing of modes 1-3: the dwell in frames and the half period (at least 1).
struct StepMotionTiming {
    int32_t dwell;
    int32_t half;
};
StepMotionTiming StepMotionTimingOf(const StepMotionParams& p);
// The run fraction 0..1 of modes 1-3 at a frame counter.
float StepMotionFraction(const StepMotionParams& p, uint32_t frame);
// The swing angle of mode 3 for a fraction (0 to 16,384).
int32_t StepMotionSwingAngle(const StepMotionParams& p, float fraction);
// (length, 0, 0) turned about y by the angle.
VxVector StepMotionTurnedX(float length, int32_t angle);
// The end point: the start moved by the distance along the direction (the
// start itself below a distance of 0.1).
VxVector StepMotionEndPoint(const StepMotionParams& p, const VxVector& start);
// The position of modes 1-3 at a fraction (mode 0 and the lifts: the start).
VxVector StepMotionRunPosition(const StepMotionParams& p, const VxVector& start, const VxVector& end, float fraction);
// The bob: its phase ((trunc |start| + frame) x 512, 16 bits) and offset
// (3 sin phase, one cycle every 128 frames).
int32_t StepMotionBobPhase(const VxVector& start, uint32_t frame);
float StepMotionBob(int32_t phase);
// The dynamic collision flags for a collision model of radius r.
uint32_t StepMotionCollisionFlags(float radius);

// The state bits of the ObjectWork's next-action byte.
constexpr uint8_t kStepMotionAtFar = 0x1;
constexpr uint8_t kStepMotionMoving = 0x2;
constexpr uint8_t kStepMotionCaptured = 0x4;  // the last step's
// The idle frames a lift waits before it answers (it starts above this).
constexpr int32_t kStepMotionIdleNeeded = 30;

// The state one step updates: the position, the state bits and what modes
// 2 and 3 leave for the display.
struct StepMotionState {
    VxVector pos;
    uint8_t bits;
    int32_t swing;
    float slide;
};
// What the lifts read this frame.
struct StepMotionLiftInput {
    bool standing;         // a rider stands on the platform
    int32_t idle;          // frames since a rider last stood on it
    bool standingReturns;  // a rider at the far end sends it back
    bool frozen;           // the lift does not move this frame
};
// What happened in the step (bits).
constexpr uint32_t kStepMotionStarted = 0x1;       // bit 1 set this frame
constexpr uint32_t kStepMotionMoved = 0x2;         // a moving frame
constexpr uint32_t kStepMotionArrivedFar = 0x4;    // stopped at the far end
constexpr uint32_t kStepMotionArrivedStart = 0x8;  // stopped back at the start

// One frame of the placement's mode.
uint32_t UpdateStepMotion(const StepMotionParams& p, const VxVector& start, const VxVector& end, uint32_t frame,
                          const StepMotionLiftInput& lift, StepMotionState& state);
