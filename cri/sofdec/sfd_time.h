// A movie handle's sense of time: the clock it follows (the synchronisation mode,
// condition 15), how the display's vertical sync advances it, when a decoded frame
// is due, which pictures are skipped instead of decoded and why, and the
// conversions between GOP timecodes and times.
//
// Times are pairs (count, unit), compared by cross-multiplying in 64 bits.
#pragma once
#include <cstdint>

#include "cri/sofdec/sfd.h"

// Synchronisation modes.
constexpr int32_t kSfdSyncNone = 0;
constexpr int32_t kSfdSyncVsync = 1;
constexpr int32_t kSfdSyncAudio = 2;
constexpr int32_t kSfdSyncKeep = 3;
constexpr int32_t kSfdSyncClock = 4;
constexpr int32_t kSfdSyncCounter = 5;

// (a / b) is not later than (c / d).
inline bool sfd_NotLater(int64_t a, int64_t b, int64_t c, int64_t d) { return a * d <= b * c; }

void sfd_InitTimeRecord(SFD sfd);
// The audio transfer installs its clock as the mode-2 time function.
void sfd_SetTimeFn(SFD sfd, int32_t mode, SfdTimeFn fn);
void sfd_GetSourceTime(SFD sfd, int32_t* count, int32_t* unit);
void sftim_UpdateTime(SFD sfd);
// One display vsync, from the player's vsync server.
void sfd_VsyncHook();
// Playback time for the caller: the source's time plus the concatenation offset.
void sfd_GetPlaybackTime(SFD sfd, int32_t* count, int32_t* unit);
// 1 when a frame of time (a / b) is due for display.
int32_t sfd_IsFrameDue(SFD sfd, int32_t a, int32_t b);
// n frames per m vsyncs for a vsync rate and a frame rate (both x 1000).
void sfd_DisplayCadence(int32_t vsync_rate, int32_t frame_rate, int32_t* n, int32_t* m);
// 0, or 0xFF000222 reported when the source's time stood still too long.
int32_t sfd_CheckClockStall(SFD sfd);

// Pause counter shared by the caller's pause and the buffering pause: kind 1
// pauses (the audio output on the 0 -> 1 step), kind 0 resumes (on the 1 -> 0
// step), kind 2 (a one-frame step) acts only while playing. Only while the
// requested state is 3 or 4. The clocks do not run while paused, so nothing jumps
// on resume. Returns the count.
int32_t sfd_PauseRequest(SFD sfd, int32_t kind);

// Skip rules for the picture just read: 1 skip with a reason, 0 decode. The
// decision is recorded in the handle's counts and skip state.
int32_t sfd_isSkip(SFD sfd, const SfdPicInfo* pic, const char** reason);

// Setters (invalid handle codes as given).
int32_t SFD_SetSkipFn(SFD sfd, SfdSkipFn fn, void* user);                                    // 0xFF000124
int32_t SFD_SetClockFn(SFD sfd, SfdClockFn fn, void* user);                                  // 0xFF000123
int32_t SFD_SetCounterFn(SFD sfd, SfdCounterFn fn, void* user, int32_t unit, int32_t wrap);  // 0xFF000129
int32_t SFD_SetVsyncRatio(SFD sfd, int32_t n, int32_t m);                                    // 0xFF00012B
int32_t SFD_SetSpeedRational(SFD sfd, int32_t numerator, int32_t denominator);               // 0xFF000144
// Frame rate x 1000 with unit 1,000, or 29,970 with unit 0 when unknown.
int32_t SFD_GetFps(SFD sfd, int32_t* unit);

// Frame rate of a sequence header's rate index (x 1000); 0 outside 1 to 8.
int32_t sfd_RateOfIndex(int32_t index);

struct SfdTimecode {
    int32_t hours, minutes, seconds, pictures;
    int32_t drop;
    int32_t field;
};
// 0, or 0xFF000221 for rate index 0 (reported on the handle when given).
int32_t sfd_TimecodeToTime(SFD sfd, int32_t rate_index, const SfdTimecode* tc, int32_t offset, int32_t* count,
                           int32_t* unit);
int32_t sfd_TimeToTimecode(SFD sfd, int32_t rate_index, int32_t drop, int32_t count, int32_t unit, int32_t offset,
                           SfdTimecode* tc);
