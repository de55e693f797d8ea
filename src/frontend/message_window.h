// Message windows: a text in a box shown for a number of frames (0: until it is
// closed), each one a task of level 0 that draws in the main display pass. The
// card and save windows among them move the in-game sequence to their states.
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

// The card and save windows: each opens its message and sets the sequence state
// (save error 22, card during save 24, card warning 25, or 26 for a card fault).
void OpenSaveErrorWindow();
void OpenCardDuringSaveWindow();
void OpenCardWarningWindow();
// Closes the card or save window: state 17 when a player paused (PauseOwner 1
// or 2), else state 16 with PauseOwner 0 and the game sound resumed; the
// message sound-pause byte is cleared.
void CloseCardWindow();
