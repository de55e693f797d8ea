// The game window and its message queue, over SDL2.
//
// SDL events are translated into the window messages the window procedure expects
// (close requests, activation changes, key messages), and messages can be posted by
// the program itself. Without a display the program runs headless: no video system
// is started, the window exists only as a record of its size and style, and the
// queue holds only posted messages.
#pragma once
#include <cstdint>

namespace win {

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

struct Window;
using WindowHandle = Window*;
using WindowProc = LRESULT (*)(WindowHandle, uint32_t, WPARAM, LPARAM);

constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;
constexpr int SW_SHOWNA = 8;

constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr uint32_t WS_CAPTION_SYSMENU = 0x00C80000u;

constexpr uint32_t ES_CONTINUOUS = 0x80000000u;
constexpr uint32_t ES_SYSTEM_REQUIRED = 0x00000001u;
constexpr uint32_t ES_DISPLAY_REQUIRED = 0x00000002u;

struct Msg {
    WindowHandle window = nullptr;
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// True when the program must run without a window: KORVALE_HEADLESS=1, or neither
// DISPLAY nor WAYLAND_DISPLAY is set.
bool IsHeadless();

// Registers the window class: starts the video system (with a display). False when
// it cannot be started. The class name is kept only for the record.
bool RegisterWindowClass(const char* className, WindowProc proc);
bool VideoStarted();

// Desktop size of the first display (the screen metrics the window is centred in).
// Headless: 640 x 480.
void GetScreenSize(int* width, int* height);

// Creates the window at the given outer position and size. style is WS_POPUP (full
// screen on display `display` at `refreshRate` Hz, borderless) or
// WS_CAPTION_SYSMENU (a fixed-size window). Null on failure.
WindowHandle CreateWindowEx(const char* className, const char* title, uint32_t style, int x, int y, int width,
                            int height, int display, int refreshRate);
// Switches the window to the other kind CreateWindowEx makes, keeping its client
// size: WS_POPUP (full screen on display `display` at `refreshRate` Hz) or
// WS_CAPTION_SYSMENU (a window whose outer corner goes to x, y). False when the
// window system refuses the switch; the window keeps its kind then.
bool SetWindowStyle(WindowHandle window, uint32_t style, int x, int y, int display, int refreshRate);
// Whether the window system has the window in full screen (headless: its style
// says so).
bool IsWindowFullScreen(WindowHandle window);
void DestroyWindow(WindowHandle window);
void ShowWindow(WindowHandle window, int command);
bool IsWindowVisible(WindowHandle window);
void SetForegroundWindow(WindowHandle window);
void SetFocus(WindowHandle window);
uint32_t GetWindowStyle(WindowHandle window);
// The window the render device draws into (opaque outside platform/); null for
// headless windows, which carry no system window.
void* NativeWindow(WindowHandle window);
// The refresh rate (Hz) of the display the window is on; 0 when unknown or headless.
int GetWindowRefreshRate(WindowHandle window);
// Whether presents on the current GL context wait for the display's refresh.
bool SwapWaitsForRefresh();
// Shows or hides the mouse cursor; returns the display counter as the system does
// (>= 0 means shown).
int ShowCursor(bool show);

// Message queue. PeekMessage pumps the SDL events into the queue and reports whether
// a message is waiting (WM_QUIT counts once the queue is empty). GetMessage removes
// the next message; it returns 0 for WM_QUIT and waits for an event when the queue
// is empty.
bool PeekMessage(Msg* msg);
int GetMessage(Msg* msg);
void TranslateMessage(const Msg* msg);
LRESULT DispatchMessage(const Msg* msg);
void PostMessage(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT DefWindowProc(WindowHandle window, uint32_t message, WPARAM wParam, LPARAM lParam);
// Drops every queued message and a pending quit (for a fresh start in tests).
void ResetMessageQueue();

// Power and screen-saver settings. SetThreadExecutionState with ES_DISPLAY_REQUIRED
// or ES_SYSTEM_REQUIRED keeps the display and the system awake until it is called
// with ES_CONTINUOUS alone; it returns the previous state. The screen-saver setting
// starts as the system's and is restored by switching it back on.
uint32_t SetThreadExecutionState(uint32_t state);
bool GetScreenSaverActive();
void SetScreenSaverActive(bool active);

// Shuts the video system down (after the window is gone).
void ShutdownVideo();

}  // namespace win
