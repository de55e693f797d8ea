// The formulas the iron bars of several stages share: the throw a bar works
// out at its load (from the bar, its landing point and the gravity), the
// release window of a swing, the swing speed a grab gives, and the flight
// camera (USER mode) that follows a thrown player, fed per player with the
// flight point and the progress of the flight.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct CameraBlock;
struct CameraLayer;
struct ObjectWork;
struct PlayerWork;

// The throw a bar computes from its position, its landing point and the
// gravity: apex 0.3 d + 20 above the higher end, rise and fall times from it.
struct IronBarThrow {
    int32_t heading, launchAngle;
    float velocityX, velocityY, velocityZ;
    int32_t riseFrames, fallFrames, totalFrames;
};
// False (nothing written) when the gravity is not a positive number.
bool ComputeIronBarThrow(const VxVector& bar, const VxVector& landing, float gravity, IronBarThrow* out);
// Whether the 16-bit difference launch - swing lies in the window, and the
// offset into it (0 at its start): with `backwards` the window is 1 to 0x5554,
// else 0x5557 to 0xAAAA.
bool IronBarInWindow(int32_t launchAngle, int32_t swingAngle, bool backwards, int32_t* offset);
// Swing speed for the rider's speed at the grab: |v| / 62.8 x 360 + 3, at most 10.
float IronBarSwingSpeed(float riderSpeed);
// Player 0's gravity when it is above 0, else the physics table's (which may
// itself be 0: the throw is then refused).
float IronBarGravity();

// The rider's angles from its pose matrix on the bar (ZXY order; angle y is
// stored as 0x8000 - y).
void IronBarRiderAngles(const VxMatrix& m, ObjectWork* rider);
// The frame count of the player's current motion (0 without a valid one).
float IronBarMotionFrames(const PlayerWork* pw);
// The motion frame of a swing angle: one turn over frames 0 to `frames` - 1
// (0 when the motion has fewer than one frame).
float IronBarSwingFrame(int32_t swingAngle, float frames);

// The flight camera (USER mode): per player the target point and progress
// the thrown bar publishes each frame. The eye is the target moved towards
// the camera's eye by at most 50 units, 30 cos(progress x 180 degrees) below it.
void IronBarFlightCamera(CameraBlock* block, CameraLayer* layer);
extern VxVector IronBarCameraTarget[2];
extern float IronBarCameraProgress[2];
