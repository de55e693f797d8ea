// Stage 24's two decorative lamps: the blinking orange lamp ("L_ORANGE") and
// the blue light strip whose texture scrolls ("L_BLUE"). Neither collides nor
// keeps state of its own; both keep to their range (the range-only exec) and
// have no destructor of their own.
//
// Placement: position and angle y (heading); L_BLUE's scale y is its scroll
// speed, in texture units a frame, truncated (between -1 and 1 it stands).
//
// The orange lamp's colour follows the stage frame counter through the
// periodic fade (20, 38, 6): over each 38 frames it falls from white to dark
// grey (0xFF101010) in the first 6, stays dark until frame 20, rises back to
// white over the next 6 and stays white; every orange lamp blinks in step.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

namespace stg24 {

void LoadObjectOrangeLamp(Task* task);  // "L_ORANGE"
void LoadObjectBlueLamp(Task* task);    // "L_BLUE"
void OrangeLampDisplay(Task* task);
void BlueLampDisplay(Task* task);

constexpr uint32_t kOrangeLampDark = 0xFF101010u, kOrangeLampLit = 0xFFFFFFFFu;
// The orange lamp's colour at the periodic fade's present value.
uint32_t OrangeLampColour();
// The blue strip's u offset for a scroll speed at a frame: trunc(speed) x
// frame in 16 bits, its low nine bits (0 to 511).
int16_t BlueLampScroll(float speed, uint32_t frame);

}  // namespace stg24
