// The hanging reel "UDREEL": a reel mounted high up with a handle on a cable.
// A player who touches the handle hangs from it; the reel winds the cable up
// (or lets it down) to its other end, where the handle springs, and a rider who
// leaves the hanging action is thrown off with the reel's speed. The reel body
// is a moving solid of the land (dynamic collision). The golem arenas keep a
// pulley of their own under the same name (src/boss/golem); every other list's
// row is this reel.
//
// Set-file reading: scale X and Y the two ends (swapped when X is the larger):
// high end Hi = 20 x scale X, low end Lo = 20 x (scale Y + 1), each a cable
// length below the reel; scale Z + 1.1 the throw speed; angle Y the heading
// (the reel's turn and the throw's direction); angle Z the throw's tilt
// (+ 0x3400); angle X bit 0: the handle starts low and goes back down after
// each ride up (clear: it starts high and stays up).
//
// ObjectWork use: action byte bits (kReel*); requested-action byte the state
// (kReelState*); fourth byte (`character`) frames since the last hold, up to
// 61; the word after the flags (`spare`) the rider's player number while held;
// flag 0x100 while a player is near the solid.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"
#include "src/land/land.h"

// Action byte bits.
constexpr uint8_t kReelHeld = 0x01;
constexpr uint8_t kReelReleasing = 0x02;  // the throw happens next frame
constexpr uint8_t kReelTopReached = 0x04;
constexpr uint8_t kReelBottomReached = 0x08;

// States.
constexpr uint8_t kReelStateRestingLow = 0;
constexpr uint8_t kReelStateSettling = 1;
constexpr uint8_t kReelStateWindingUp = 2;
constexpr uint8_t kReelStateRestingHigh = 3;
constexpr uint8_t kReelStateLettingDown = 4;

// The reel's record in its velocity-work slot: the solid (a land object
// node) and the cable.
struct UdReelWork {
    LandObjectNode solid;
    float length;        // how far the handle hangs below the reel
    float speed;         // the cable's speed (negative winds up)
    float handleHeight;  // where the handle is drawn, below the reel
    float cableScale;    // the cable's stretch
    float floor;         // the floor under the handle, kNoFloor until found
};
KORVALE_ASSERT_LAYOUT32(sizeof(UdReelWork) == 76, "the reel's record is 76 bytes");

constexpr float kReelNoFloor = -1000000.0f;
constexpr int32_t kReelGrabWait = 61;  // frames after a load or a release
constexpr float kReelHandleRadius = 8.0f;
constexpr int32_t kReelCableSound = 0x101D;
constexpr uint8_t kReelHangAction = 51;  // the rider's hanging action
constexpr int32_t kReelFloorQueryFrames = 16;

// The ends a placement's scales give (after the swap).
float UdReelHigh(float scaleX, float scaleY);
float UdReelLow(float scaleX, float scaleY);
// How far a rider of that character kind hangs below the handle point.
float UdReelHangOffset(int32_t kind);

// The object-list row "UDREEL".
void ObjectUdReel(Task* task);
void UdReelExec(Task* task);
void DisplayUdReel(Task* task);
void DisplayUdReelMark(Task* task);  // the third display pass: the ground mark
void UdReelDestructor(Task* task);
UdReelWork* UdReelWorkOf(const Task* task);
