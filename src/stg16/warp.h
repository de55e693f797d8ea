// Stage 16's warps ("WARP" row 72 and "WARP_N" row 83): a player who steps
// into one in the actions 65 to 67, from the tenth frame of their motion on,
// is sent to the destination kept in the placement: the screen fades to
// black, the player is moved, turned and the camera reset behind him, and the
// screen fades back, in sparkles when the stage has its sparkle hook.
//
// ObjectWork: X angle bits 0-3 the size code ((code mod 3) gives 60, 50, 40),
// bit 4 the model's look; Z angle the arrival's facing (the player's Y angle
// becomes 0x4000 minus it); scale the destination. At load: timer byte = the
// size, the 16-bit counter = the Z angle, Z angle 0, X angle bits 0-4 only;
// next-action = the warping player. The task's second spare word is the warp
// timer (0 idle, 1..116 warping).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

constexpr int32_t kWarpPlayerMoveStep = 75;  // fade out up to here; the player moves
constexpr int32_t kWarpEndStep = 116;        // clock and pause return
constexpr int32_t kWarpSparkleStepA = 58, kWarpSparkleStepB = 66;
constexpr int32_t kWarpRingSparkles = 32;
constexpr float kWarpLeastMotionFrame = 10.0f;
constexpr uint16_t kWarpRenderFlags = 0x2400;  // depth writes off, additive blending
constexpr uint32_t kWarpFadeBlack = 0xFF000000u;
constexpr int32_t kWarpArrivalAction = 15;

// The warp's size for a size code (bits 0-3 of the X angle).
int32_t WarpSizeFor(uint32_t code);

// The rows' loader (rows 72 and 83).
void ObjectWarp16(Task* task);
void Warp16Exec(Task* task);
void Warp16Display(Task* task);
// The warp's timer (0 idle).
int32_t Warp16Timer(const Task* task);

// The plain shape's colour drawn in place of a missing model (ARGB).
constexpr uint32_t kWarpPlainColour16 = 0xFF3060C0u;

// The sample tree's warp and its destination (the set file and the demo).
constexpr float kSampleWarpX = -450.0f, kSampleWarpY = 0.0f, kSampleWarpZ = 0.0f;
constexpr uint16_t kSampleWarpSizeCode = 0;
constexpr uint16_t kSampleWarpFacing = 0x4000;  // the Z angle: arriving, the player faces 0x4000 minus it
constexpr float kSampleWarpDestX = 80.0f, kSampleWarpDestY = 10.0f, kSampleWarpDestZ = 0.0f;
