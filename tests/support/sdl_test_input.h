// SDL set-up shared by the tests that drive the input layer through SDL's
// virtual devices: one start of SDL for the whole program, and a recorder for
// the rumble a virtual game controller is asked for.
#pragma once

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>

namespace sdltest {

// SDL starts once for the whole program and stays up: the input layer keeps
// its event watch and pad slots across tests, as it does across frames.
class SdlEnvironment : public testing::Environment {
public:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    }
};

struct RumbleLog {
    int calls = 0;
    Uint16 low = 0, high = 0;
};

// A virtual controller's rumble callback: counts the calls and keeps the last values.
inline int SDLCALL RecordRumble(void* userdata, Uint16 low, Uint16 high) {
    auto* log = static_cast<RumbleLog*>(userdata);
    ++log->calls;
    log->low = low;
    log->high = high;
    return 0;
}

// One key event through SDL's queue, taken by the input layer's event watch.
inline void PushKey(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// A key pressed for one frame and released in the next.
template <class Frame>
void TapKey(SDL_Scancode code, Frame frame) {
    PushKey(code, true);
    frame();
    PushKey(code, false);
    frame();
}

}  // namespace sdltest
