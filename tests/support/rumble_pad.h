// A virtual game controller as the players' pad, its rumble requests recorded,
// for the tests that check what a shake or a hit sends to the motors.
#pragma once

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>

#include "port/pad.h"
#include "port/qtx_controller.h"
#include "port/qtx_input.h"
#include "port/shell_state.h"
#include "src/sound/sound.h"
#include "tests/support/sdl_test_input.h"

namespace sdltest {

// Starts SDL with one virtual game controller whose rumble lands in `log`
// (its joystick index in `index`), read through the pad layer by both
// players, with vibration on.
inline void AttachRumblePad(RumbleLog* log, int* index) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.userdata = log;
    d.Rumble = RecordRumble;
    *index = SDL_JoystickAttachVirtualEx(&d);
    ASSERT_GE(*index, 0) << SDL_GetError();
    SDL_JoystickUpdate();
    PlayerInputWay[0] = PlayerInputWay[1] = 1;
    QTXControllerManager::DestroyInstance();
    QTXControllerManager::GetInstance()->input->Start(nullptr, nullptr);
    LinkPadStates();
    VibrationEnabled = 1;
}

// Stops the motors and takes the controller and SDL down again.
inline void DetachRumblePad(int index) {
    StopAllVibration();
    QTXControllerManager::DestroyInstance();
    SDL_JoystickDetachVirtual(index);
    SDL_Quit();
    PlayerInputWay[0] = PlayerInputWay[1] = 0;
}

}  // namespace sdltest
