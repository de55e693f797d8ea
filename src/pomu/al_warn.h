// The garden's warning windows: up to four framed message windows driven by
// one task, with the texts of the warning message file "MsgAlWarn". The save
// flows and the garden menus open window 0, queue texts and waits into it and
// poll when it is done.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"
#include "src/pomu/al_msgwin.h"

struct Task;

struct AL_MsgWarnRecord {
    uint8_t open;
    uint8_t shown;
    float x, y, width, height;  // the window's rectangle, frame included
    AL_MsgWin* window;          // allocated while open
};
KORVALE_ASSERT_LAYOUT32(sizeof(AL_MsgWarnRecord) == 24, "a warning record is 24 bytes");

constexpr int32_t kAL_MsgWarnWindows = 4;
inline constexpr const char* kAL_MsgWarnFileName = "MsgAlWarn";
inline constexpr const char* kAL_MsgWarnTaskName = "FExec";
constexpr int32_t kAL_MsgWarnTaskLevel = 2;
// The text area inside a window's rectangle.
constexpr float kAL_MsgWarnInsetX = 16.0f, kAL_MsgWarnInsetY = 16.0f;
constexpr float kAL_MsgWarnInsetWidth = 32.0f, kAL_MsgWarnInsetHeight = 40.0f;
constexpr float kAL_MsgWarnDepth = -1.0f;

extern AL_MsgWarnRecord AL_MsgWarnRecords[kAL_MsgWarnWindows];
extern int32_t AL_MsgWarnUsers;
extern Task* AL_MsgWarnTask;  // the "FExec" task, null while nobody uses the warnings
// The loaded warning file (its offsets native), null when missing.
extern void* AL_MsgWarnFile;
extern size_t AL_MsgWarnFileSize;
// Set when a warning window closes, cleared when one opens; polled by the
// flows that wait for a warning to go.
extern uint8_t AL_MsgWarnClosed;

// Adds a user; the first starts the warning task (level 2, "FExec", on the
// exit-time list), loads "MsgAlWarn" and clears the four records.
void AL_MsgWarnCreate();
// Drops a user; the last closes every window, frees the file and lets the
// task free itself.
void AL_MsgWarnRelease();
// Opens window 0 at the rectangle unless it is open: its text area is inset
// (x + 16, y + 16, width - 32, height - 40) at depth -1.
void AL_MsgWarnOpen(float x, float y, float width, float height);
void AL_MsgWarnClose();
void AL_MsgWarnShow();        // queues a show item, marks window 0 shown
void AL_MsgWarnClear();       // queues a clear-lines item
void AL_MsgWarnWaitButton();  // queues a wait (type 4, buttons 0x406)
// Message n of the warning file, or null.
const char* AL_MsgWarnMessage(int32_t number);
// Queues message `number` of "MsgAlWarn" as a text item of window 0 (double-
// byte mode when the text language is Japanese). 1 when queued; 0 when the
// window is closed, the message is missing or the queue is full.
int32_t AL_MsgWarnPutMessage(int32_t number);
// 1 while window 0 is open and still has queued items.
int32_t AL_MsgWarnBusy();
