// The golem fight's camera: a small state machine stepped by the golem every
// frame before its own state. It picks the boss-intro, boss-point or
// easy-set camera by where player 0 is (on the footholds, near the golem,
// behind it, in the pit, hanging from a pulley handle or being flung), and
// locks and unlocks input around the intro and the throws.
#pragma once

#include <cstdint>

#include "port/vx_math.h"

struct Task;

// Camera states (6 is not used).
enum GolemCameraState : int32_t {
    kGolemCameraIntro = 0,
    kGolemCameraWatch = 1,
    kGolemCameraWeakSpot = 2,
    kGolemCameraClose = 3,
    kGolemCameraBehind = 4,
    kGolemCameraThrow = 5,
    kGolemCameraPit = 7,
    kGolemCameraClimb = 8,
};
constexpr int32_t kGolemCameraStates = 9;

// The thresholds the machine reads player 0 against.
constexpr float kGolemCameraLowHero = 160.0f;
constexpr float kGolemCameraLowScientist = 180.0f;
constexpr float kGolemCameraNear = 165.0f;
constexpr float kGolemCameraVeryNear = 82.5f;
constexpr int32_t kGolemCameraBehindAngle = 26624;  // 146.25 degrees
constexpr int32_t kGolemCameraFrontAngle = 24576;   // 135 degrees

// Player 0's direction seen from the arena centre: 0x4000 minus the 16-bit
// angle of its (x, z).
int32_t GolemDirectionOf(float x, float z);
