// The common flat ground shade drawn under objects (the round-shade hook
// that objects call lives beside it in the stage code).
#pragma once
#include <cstdint>

// Draws the common flat ground-shade model at the current matrix. Without the
// model a thin dark plate of radius 10 stands in (said once).
void DrawGroundShade();
constexpr float kGroundShadePlainRadius = 10.0f;
constexpr uint32_t kGroundShadePlainColour = 0x80000000u;
