#include "platform/win_window.h"
#include "platform/win_window_sdl.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <deque>

namespace win {

struct Window {
    SDL_Window* sdl = nullptr;
    WindowProc proc = nullptr;
    uint32_t style = 0;
    bool visible = false;
    int width = 0;
    int height = 0;
};

namespace {

WindowProc g_classProc = nullptr;
bool g_videoStarted = false;
Window* g_window = nullptr;  // the one window messages from SDL are addressed to
std::deque<Msg> g_queue;
bool g_quitPosted = false;
int g_cursorCount = 0;
uint32_t g_executionState = ES_CONTINUOUS;
bool g_screenSaverKnown = false;
bool g_screenSaverActive = true;

void ApplyScreenSaverInhibition() {
    if (!g_videoStarted) return;
    const bool awake = (g_executionState & (ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED)) != 0;
    if (awake || !g_screenSaverActive) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}

// Virtual-key code of an SDL key, 0 for keys the game has no code for.
uint32_t VirtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<uint32_t>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<uint32_t>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70u + static_cast<uint32_t>(key - SDLK_F1);
    switch (key) {
        case SDLK_BACKSPACE: return 0x08;
        case SDLK_TAB: return 0x09;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return 0x0D;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return 0x10;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return 0x11;
        case SDLK_LALT:
        case SDLK_RALT: return 0x12;
        case SDLK_PAUSE: return 0x13;
        case SDLK_ESCAPE: return 0x1B;
        case SDLK_SPACE: return 0x20;
        case SDLK_PAGEUP: return 0x21;
        case SDLK_PAGEDOWN: return 0x22;
        case SDLK_END: return 0x23;
        case SDLK_HOME: return 0x24;
        case SDLK_LEFT: return 0x25;
        case SDLK_UP: return 0x26;
        case SDLK_RIGHT: return 0x27;
        case SDLK_DOWN: return 0x28;
        case SDLK_INSERT: return 0x2D;
        case SDLK_DELETE: return 0x2E;
        default: return 0;
    }
}

// Full screen uses the display mode closest to the window's size and refresh rate.
void SetFullScreenDisplayMode(SDL_Window* sdl, int width, int height, int refreshRate) {
    SDL_DisplayMode mode{};
    mode.w = width;
    mode.h = height;
    mode.refresh_rate = refreshRate > 0 ? refreshRate : 0;
    SDL_DisplayMode closest;
    const int index = SDL_GetWindowDisplayIndex(sdl);
    if (index >= 0 && SDL_GetClosestDisplayMode(index, &mode, &closest) != nullptr)
        SDL_SetWindowDisplayMode(sdl, &closest);
}

int DisplayIndex(int display) {
    const int displays = SDL_GetNumVideoDisplays();
    return (display >= 0 && display < displays) ? display : 0;
}

void Enqueue(uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (g_window == nullptr) return;
    g_queue.push_back(Msg{g_window, message, wParam, lParam});
}

}  // namespace

void TranslateSdlEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: Enqueue(WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT:
            if (g_window == nullptr) break;
            if (g_window->sdl != nullptr && e.window.windowID != SDL_GetWindowID(g_window->sdl)) break;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) Enqueue(WM_CLOSE, 0, 0);
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Enqueue(WM_ACTIVATEAPP, 1, 0);
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Enqueue(WM_ACTIVATEAPP, 0, 0);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = e.type == SDL_KEYDOWN;
            const SDL_Keycode key = e.key.keysym.sym;
            // Keys pressed with Alt, and F10, are system keys.
            const bool system =
                (e.key.keysym.mod & KMOD_ALT) != 0 || key == SDLK_LALT || key == SDLK_RALT || key == SDLK_F10;
            const uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
            LPARAM lParam = 1;  // repeat count
            if (e.key.repeat) lParam |= LPARAM(1) << 30;
            if (!down) lParam |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
            Enqueue(message, VirtualKey(key), lParam);
            break;
        }
        default: break;
    }
}

namespace {

void Pump() {
    if (!g_videoStarted) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) TranslateSdlEvent(e);
}

}  // namespace

bool IsHeadless() {
    const char* forced = std::getenv("KORVALE_HEADLESS");
    if (forced != nullptr && std::strcmp(forced, "1") == 0) return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool hasX11 = x11 != nullptr && x11[0] != '\0';
    const bool hasWayland = wayland != nullptr && wayland[0] != '\0';
    return !hasX11 && !hasWayland;
}

bool RegisterWindowClass(const char* className, WindowProc proc) {
    (void)className;
    if (proc == nullptr) return false;
    g_classProc = proc;
    // Signals keep their ordinary meaning (also for the input and sound parts of
    // SDL started later), and the game decides itself when the screen saver may run.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (IsHeadless()) return true;
    if (!g_videoStarted) {
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        g_videoStarted = true;
    }
    return true;
}

bool VideoStarted() { return g_videoStarted; }

void GetScreenSize(int* width, int* height) {
    int w = 640, h = 480;
    SDL_DisplayMode mode;
    if (g_videoStarted && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        w = mode.w;
        h = mode.h;
    }
    if (width) *width = w;
    if (height) *height = h;
}

WindowHandle CreateWindowEx(const char* className, const char* title, uint32_t style, int x, int y, int width,
                            int height, int display, int refreshRate) {
    (void)className;
    if (g_classProc == nullptr || width <= 0 || height <= 0) return nullptr;
    auto* window = new Window;
    window->proc = g_classProc;
    window->style = style;
    window->width = width;
    window->height = height;
    if (g_videoStarted) {
        const bool popup = (style & WS_POPUP) != 0;
        Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL;
        int px = x, py = y;
        if (popup) {
            const int index = DisplayIndex(display);
            flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN;
            px = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(index));
            py = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(index));
        }
        window->sdl = SDL_CreateWindow(title, px, py, width, height, flags);
        if (window->sdl == nullptr) {
            delete window;
            return nullptr;
        }
        if (popup) SetFullScreenDisplayMode(window->sdl, width, height, refreshRate);
    }
    g_window = window;
    return window;
}

bool SetWindowStyle(WindowHandle window, uint32_t style, int x, int y, int display, int refreshRate) {
    if (window == nullptr) return false;
    const bool popup = (style & WS_POPUP) != 0;
    if (window->sdl != nullptr) {
        if (popup) {
            const int index = DisplayIndex(display);
            SDL_SetWindowPosition(window->sdl, static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(index)),
                                  static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(index)));
            SDL_SetWindowBordered(window->sdl, SDL_FALSE);
            SetFullScreenDisplayMode(window->sdl, window->width, window->height, refreshRate);
            if (SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN) != 0) {
                SDL_SetWindowBordered(window->sdl, SDL_TRUE);
                return false;
            }
        } else {
            if (SDL_SetWindowFullscreen(window->sdl, 0) != 0) return false;
            SDL_SetWindowBordered(window->sdl, SDL_TRUE);
            SDL_SetWindowSize(window->sdl, window->width, window->height);
            SDL_SetWindowPosition(window->sdl, x, y);
        }
    }
    window->style = style;
    return true;
}

bool IsWindowFullScreen(WindowHandle window) {
    if (window == nullptr) return false;
    if (window->sdl != nullptr) return (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_FULLSCREEN) != 0;
    return (window->style & WS_POPUP) != 0;
}

void DestroyWindow(WindowHandle window) {
    if (window == nullptr) return;
    if (window->sdl != nullptr) SDL_DestroyWindow(window->sdl);
    if (g_window == window) {
        g_window = nullptr;
        // Messages addressed to the window die with it.
        std::deque<Msg> kept;
        for (const Msg& m : g_queue)
            if (m.window != window) kept.push_back(m);
        g_queue.swap(kept);
    }
    delete window;
}

void ShowWindow(WindowHandle window, int command) {
    if (window == nullptr) return;
    const bool show = command != SW_HIDE;
    window->visible = show;
    if (window->sdl == nullptr) return;
    if (show) SDL_ShowWindow(window->sdl);
    else SDL_HideWindow(window->sdl);
}

bool IsWindowVisible(WindowHandle window) { return window != nullptr && window->visible; }

void SetForegroundWindow(WindowHandle window) {
    if (window != nullptr && window->sdl != nullptr) SDL_RaiseWindow(window->sdl);
}

void SetFocus(WindowHandle window) {
    if (window != nullptr && window->sdl != nullptr) SDL_SetWindowInputFocus(window->sdl);
}

uint32_t GetWindowStyle(WindowHandle window) { return window != nullptr ? window->style : 0; }

SDL_Window* GetSdlWindow(WindowHandle window) { return window != nullptr ? window->sdl : nullptr; }
void* NativeWindow(WindowHandle window) { return GetSdlWindow(window); }

int GetWindowRefreshRate(WindowHandle window) {
    SDL_Window* sdl = GetSdlWindow(window);
    if (sdl == nullptr) return 0;
    SDL_DisplayMode mode{};
    if (SDL_GetWindowDisplayMode(sdl, &mode) != 0) return 0;
    return mode.refresh_rate;
}

bool SwapWaitsForRefresh() { return g_videoStarted && SDL_GL_GetSwapInterval() != 0; }

int ShowCursor(bool show) {
    g_cursorCount += show ? 1 : -1;
    if (g_videoStarted) SDL_ShowCursor(g_cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return g_cursorCount;
}

bool PeekMessage(Msg* msg) {
    Pump();
    if (!g_queue.empty()) {
        if (msg) *msg = g_queue.front();
        return true;
    }
    if (g_quitPosted) {
        if (msg) *msg = Msg{nullptr, WM_QUIT, 0, 0};
        return true;
    }
    return false;
}

int GetMessage(Msg* msg) {
    for (;;) {
        Pump();
        if (!g_queue.empty()) {
            if (msg) *msg = g_queue.front();
            g_queue.pop_front();
            return 1;
        }
        if (g_quitPosted) {
            g_quitPosted = false;
            if (msg) *msg = Msg{nullptr, WM_QUIT, 0, 0};
            return 0;
        }
        if (!g_videoStarted) {
            // Headless: nothing else can arrive.
            if (msg) *msg = Msg{nullptr, WM_QUIT, 0, 0};
            return 0;
        }
        SDL_WaitEventTimeout(nullptr, 100);
    }
}

void TranslateMessage(const Msg*) {}

LRESULT DispatchMessage(const Msg* msg) {
    // Messages posted to no window are thread messages: no procedure receives them.
    if (msg == nullptr || msg->window == nullptr || msg->window->proc == nullptr) return 0;
    return msg->window->proc(msg->window, msg->message, msg->wParam, msg->lParam);
}

void PostMessage(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_QUIT) {
        g_quitPosted = true;
        return;
    }
    g_queue.push_back(Msg{window, message, wParam, lParam});
}

void PostQuitMessage(int) { g_quitPosted = true; }

LRESULT DefWindowProc(WindowHandle, uint32_t, WPARAM, LPARAM) { return 0; }

void ResetMessageQueue() {
    g_queue.clear();
    g_quitPosted = false;
}

uint32_t SetThreadExecutionState(uint32_t state) {
    const uint32_t previous = g_executionState;
    g_executionState = state;
    ApplyScreenSaverInhibition();
    return previous;
}

bool GetScreenSaverActive() {
    if (!g_screenSaverKnown) {
        g_screenSaverActive = g_videoStarted ? SDL_IsScreenSaverEnabled() == SDL_TRUE : true;
        g_screenSaverKnown = true;
    }
    return g_screenSaverActive;
}

void SetScreenSaverActive(bool active) {
    g_screenSaverKnown = true;
    g_screenSaverActive = active;
    ApplyScreenSaverInhibition();
}

void ShutdownVideo() {
    if (!g_videoStarted) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_videoStarted = false;
}

}  // namespace win
