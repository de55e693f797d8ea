// The garden's two confirm flows over its save file: the confirm-load when the
// garden mode starts (read and check the file, or make it with a new garden)
// and the confirm-save when the garden is quit (seal and write the garden,
// then the main save). Each is one task "FExec" on level 2 that shows warning
// messages in warning window 0 and, when something went wrong, waits for a
// button before it ends.
//
// A file whose record does not match its checksum is reported (messages 59
// and 61), never loaded: it is kept aside as "QELVINX__ALF.bad" and the garden
// starts new and may be saved. A file that cannot be read is reported the same
// way and nothing is written over it. An empty file (what a failed first write
// leaves) counts as missing.
#pragma once
#include <cstdint>

struct Task;

// The warning messages the flows show ("MsgAlWarn").
constexpr int32_t kAL_MsgSaving = 54;       // a new file is written; the garden was saved
constexpr int32_t kAL_MsgWriteFailed = 58;  // the garden file or the main save was not written
constexpr int32_t kAL_MsgLoadFailed = 59;   // the file could not be made, read or trusted
constexpr int32_t kAL_MsgStartsNew = 61;    // after 59 for a failed read or check

// The flows' window rectangles.
constexpr float kAL_ConfirmWindowX = 60.0f, kAL_ConfirmWindowY = 120.0f, kAL_ConfirmWindowWidth = 520.0f;
constexpr float kAL_ConfirmLoadWindowHeight = 204.0f, kAL_ConfirmSaveWindowHeight = 200.0f;
// Message 54 stays up at least this long after the last write.
constexpr double kAL_ConfirmSaveShowMs = 1000.0;

// The flows' work record (the task's aux work).
struct AL_ConfirmWork {
    int32_t state;
    int32_t windowOpen;
    int32_t selector;
    int32_t blockSize;
    uint8_t* image;  // the file image while a step holds it
    int32_t started;
    int32_t timed;   // a time was noted
    double notedMs;  // the frame timer's milliseconds at the last write
};

extern uint8_t AL_ConfirmLoadBusy;  // 1 from creation to the task's end
extern uint8_t AL_ConfirmSaveBusy;
extern Task* AL_ConfirmLoadTask;  // the running task, null when none
extern Task* AL_ConfirmSaveTask;

// Unless a confirm-load runs: sets its busy flag, clears AL_GardenSaveAllowed,
// creates the task and runs its first frame at once. Returns the task while
// it runs (null once it has ended: a file loaded or made without a warning).
Task* AL_CreateConfirmLoad();
void AL_ConfirmLoadExec(Task* task);
void AL_ConfirmLoadDestroy(Task* task);
// Unless a confirm-save runs: sets its busy flag, creates the task and puts it
// on the exit-time list. Returns the task (the running one when one runs).
Task* AL_CreateConfirmSave();
void AL_ConfirmSaveExec(Task* task);
void AL_ConfirmSaveDestroy(Task* task);
