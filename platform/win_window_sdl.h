// The SDL side of the game window, for platform/ and its tests only: the port and
// the game see a window only as a win::WindowHandle.
#pragma once
#include "platform/win_window.h"

struct SDL_Window;
union SDL_Event;

namespace win {

// Headless windows carry no SDL window.
SDL_Window* GetSdlWindow(WindowHandle window);
// Turns one SDL event into the window message it stands for, queued for the game
// window (the pump does this for every event; tests feed events directly).
void TranslateSdlEvent(const SDL_Event& event);

}  // namespace win
