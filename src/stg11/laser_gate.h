// Stage 58's laser gate ("LAZER"): two spinning emitter posts and a
// flickering beam between them that sways to and fro. Posts and beam are
// solid and hurt players through a collision child; where a player touches
// the beam it flashes and smokes.
//
// Placement: position; the Y and Z angles turn the gate, the X angle the
// sway's direction about the gate's axis; scale x the width factor (the posts
// stand at +-10 (scale x + 1) on the gate's x axis, the beam is stretched by
// scale x + 1), scale y the sway's amplitude, scale z its speed in degrees a
// frame.
//
// The ObjectWork: action byte = flicker phase (consecutive loads alternate
// through the stage-wide counter), timer byte = touch cooldown, the word
// after the flags = spin counter (+1 a frame). The task's second spare word
// holds the sway offset (a float); the record sits in the velocity-work slot.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct LaserWork {
    VxMatrix gate;          // translate, turn Y, turn Z, turn X
    VxVector postLocal[2];  // the posts on the gate's own axis
    VxVector touch;         // where the beam was last touched
    VxVector postWorld[2];  // the posts in the world, without the sway
    VxVector beamCentre;    // the beam's centre in the world (with the sway)
};
KORVALE_ASSERT_LAYOUT32(sizeof(LaserWork) == 120, "LaserWork is 120 bytes");

void ObjectLazer58(Task* task);  // "LAZER"
void LaserGateExec(Task* task);
void LaserGateDisplay(Task* task);      // the posts
void LaserGateBeamDisplay(Task* task);  // the beam, third pass, fog off
void LaserGateDestructor(Task* task);   // frees the record and clears its slot

// Places the gate for this frame: the sway offset, the posts and the beam
// centre (see LaserWork).
void LaserGeometry(Task* task);
LaserWork* LaserWorkOf(const Task* task);
// The sway's 16-bit angle: frame x int(scale z x 182.044), the product
// wrapping in 32 bits (only its low 16 bits count).
int32_t LaserSwayAngle(float scaleZ, uint32_t frame);
// The sway offset the task holds (its second spare word).
float LaserSwayOffset(const Task* task);
// The beam is drawn on frames where flicker phase + frame is odd.
bool LaserBeamLit(uint8_t phase, uint32_t frame);
// The stage-wide load counter (never reset).
extern uint32_t LaserGateCount;

// The collision child: post spheres, then the beam (form 6).
constexpr int32_t kLaserBeamShapeIndex = 2;
constexpr float kLaserPostRadius = 4.0f, kLaserBeamRadius = 1.5f;
constexpr float kLaserPostOffset = 10.0f;
constexpr uint8_t kLaserCooldown = 38, kLaserSmokeAbove = 5;
constexpr float kLaserFlashSize = 8.0f, kLaserFlashDepth = 12.0f;
constexpr int32_t kLaserFlashKind = 2;
constexpr float kLaserSmokeDepth = 10.0f;
// Posts farther than 300 from the camera are not drawn.
constexpr float kLaserPostNearSquared = 90000.0f;
constexpr int32_t kLaserPostSpin = 128, kLaserBeamSpin = 0x380;
