// Message windows: a text in a box shown for a number of frames (0: until it is
// closed), each one a task of level 0 that draws in the main display pass. The
// front end's card and save windows are message windows of type 3
// (src/frontend/message_window.h).
#pragma once
#include <cstdint>

struct Task;
struct TextSurface;

constexpr int32_t kMessageWindowCount = 8;

struct MessageWindow {
    int32_t type;     // 0-5
    int32_t frames;   // frames left; 0 stays open
    int32_t variant;  // 1: the upgrade pedestal's window
    Task* task;
    Task** slot;  // cleared when the window closes
    TextSurface* surface;
    int32_t yOffset;  // added to the style's y (event subtitles sit 30 lower)
};

// The look of a window type: where its text sits and its colours.
struct MessageWindowStyle {
    float y;  // the text's top
    uint32_t textColor, backingColor, boxColor;
};
// By window type 0-5.
extern const MessageWindowStyle kMessageWindowStyles[6];

// The window OpenMessageWindowEx keeps (one at a time), or null.
extern Task* CurrentMessageWindow;

void StartMessageSystem();
void StopMessageSystem();  // closes every window
bool MessageSystemRunning();
// Opens a window (type 1 sits 30 lower, type 2 at y 240); null while the system
// is stopped or with no free window.
Task* OpenMessageWindow(int32_t type, const char* text, int32_t frames, int32_t language);
// The message-window opener stage inits put into StageHooks slot 0 (called
// through the hook with OpenMessageWindow's arguments): opens the window.
Task* OpenMessageWindowHook(int32_t type, const char* text, int32_t frames, int32_t language);
// As OpenMessageWindow, after closing the window opened here before; the task is
// stored in `slot`, which the window clears when it closes.
Task* OpenMessageWindowEx(int32_t type, const char* text, int32_t frames, int32_t language, Task** slot,
                          int32_t variant);
// The record of a window task (null for another task).
MessageWindow* MessageWindowOf(const Task* task);
void CloseMessageWindow(Task* window);
void CloseAllMessageWindows();
int32_t OpenMessageWindowCount();
// Draws every open window.
void DrawMessageWindow();
