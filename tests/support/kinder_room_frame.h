// One frame of a kindergarten room driven by pad 0: the buttons pressed (and
// held) are seen by the menu input, the level-2 tasks run, then the pad is let
// go and the menu input updated again so that the next frame's presses are new.
#pragma once
#include <cstdint>

#include "port/pad.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"

namespace kindertest {

inline void KinderRoomFrame(uint32_t pressed) {
    PadStates[0].support = input_bits::kConnected;
    PadStates[0].pressed = pressed;
    PadStates[0].held = pressed;
    UpdateMenuInput();
    ExecTaskLevel(2);
    PadStates[0] = PadState{};
    PadStates[0].support = input_bits::kConnected;
    UpdateMenuInput();
}

}  // namespace kindertest
