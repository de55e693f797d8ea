// Round ground shades: the common flat shade model drawn under objects, and
// the global hook that draws a round shade (stages set their default when the
// hook is empty).
#pragma once
#include <cstdint>

#include "port/vx_math.h"

// Draws a round shade of the radius on the ground at the position.
using RoundShadeFunction = void (*)(const VxVector* position, float radius);
extern RoundShadeFunction RoundShadeHook;  // null when no stage installed one
void DefaultRoundShade(const VxVector* position, float radius);

// Draws the common flat ground-shade model at the current matrix. Without the
// model a thin dark plate of radius 10 stands in (said once).
void DrawGroundShade();
constexpr float kGroundShadePlainRadius = 10.0f;
constexpr uint32_t kGroundShadePlainColour = 0x80000000u;
