// The read-error warning: while the game waits for the voice archive, a failed
// read of a sound stream pauses the sound, draws the read-error message (entries
// 18-21 of the card-warning text, chosen by the read-error codes 20-23 put into
// `CardWarningLevel` for the time of the warning) and restores sound and level.
#pragma once
#include <cstdint>

#include "src/event/event_mode.h"  // EventRestartRequest: set once an error was handled during an event

#include "src/kernel/file_ctl.h"

// `ReadErrorCode` (src/kernel/file_ctl.h) is the byte this check raises and clears:
// -23, -29, -20 for the read-error levels 20, 21, 22-23.
extern int32_t SavedCardWarningLevel;
extern int32_t ReadErrorHooksEnabled;  // 1 from game init

// The sound streams' status as the check reads it. The sound layer answers;
// until its streams report errors, this table's defaults answer "no error" and
// tests put their own answers in.
struct ReadErrorStreamQueries {
    int32_t (*musicStatus)();  // -1 failed; called only while music is started
    bool (*musicPlayerExists)();
    int32_t (*voiceErrorCode)(int32_t stream);  // non-zero: the stream failed to read
    void (*clearVoiceErrorCode)(int32_t stream);
    void (*restartMusic)();
};
extern ReadErrorStreamQueries ReadErrorStreams;
void ResetReadErrorStreams();

void CheckReadError();
void SetReadErrorLevel(int32_t kind);
int32_t CheckSoundStreamErrors();
void ShowReadErrorScreen();
void SetReadErrorText();

// The five hooks game init installs (enable query, show, end, menu input,
// title poll), and the state game init resets.
struct ReadErrorHookTable {
    int32_t (*enabled)();
    void (*show)(int32_t kind);
    void (*end)(int32_t);
    void (*menuInput)();
    void (*titlePoll)();
};
extern ReadErrorHookTable ReadErrorHooks;
void InstallReadErrorHooks();

// What the last read-error screen showed (diagnostics and tests): its text and
// how many times it was drawn into the frame buffers.
const char* ReadErrorShownText();
int32_t ReadErrorDrawCount();
// `CardWarningLevel` while the screen was shown.
int32_t ReadErrorShownLevel();
