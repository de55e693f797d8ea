// The display of an explosion light flash: the flash's light slot (its work's
// next-action byte) becomes a spot light (spot kind 3, cone 25 x shown + 3
// degrees; no cone outside (0, 90]) hanging 180 above the flash's position
// and pointing straight down, both put into view space through the current
// matrix, coloured (s, s, 0.9 s) with s the shown intensity (the work's first
// scale value) capped at 1, with the distance attenuation (1, 1/1400,
// 1/980000); its bit is set in the active-light mask and the light is loaded.
#pragma once

#include "src/kernel/task.h"

constexpr float kLightBombHeight = 180.0f;
constexpr float kLightBombConePerShown = 25.0f;
constexpr float kLightBombConeBase = 3.0f;

void LightBombDisplay(Task* task);
