// The movie's audio clock adjuster and its high-resolution timer.
//
// The ADX player reports its sample position in jumps and stops reporting when it
// starves or ends. The adjuster turns that position (the master time) into a
// smooth clock that never goes back: between reports it runs on the timer (the
// help time), it is pulled towards the master in measured steps, and once the
// audio has ended only frame steps move it.
//
// Times are 64-bit tick counts over a 64-bit unit (ticks per second); a conversion
// is time x target unit / source unit, truncating toward zero.
#pragma once
#include <cstdint>

struct SfdHandle;

struct SftimDuration {
    int64_t value;
    int64_t unit;
};

constexpr int32_t kSftimHistoryMax = 60;

struct SftimAdjuster {
    int32_t enabled;
    int32_t pastat;   // 1 while the audio is paused
    int32_t adjmode;  // 0 free run, 1 follow the audio, 2 hold after a pause
    int32_t audio_valid;
    int32_t history_length;
    int32_t history_count;
    int32_t history[kSftimHistoryMax];
    int64_t master_time, master_unit;
    int64_t help_time, help_unit;
    int64_t out_time, out_unit;
    SftimDuration limit1, limit2, lead1, lead2;
    int64_t first_help;  // -1 until the first call
    int64_t ht_base;     // -1 until set
    int64_t mt_base;
    int64_t mt_max;
    int32_t speed_n, speed_d;
    int32_t repeat_stepframe;
    int32_t movave_1st, movave_2nd;
};

void sftim_InitAdjuster(SftimAdjuster* r);
// Durations in microseconds; a history length of 0 or below keeps the previous one.
void sftim_SetAdjuster(SftimAdjuster* r, int32_t enabled, int32_t history, int32_t limit1_us, int32_t limit2_us,
                       int32_t lead1_us, int32_t lead2_us);
void sftim_SetPause(SftimAdjuster* r, int32_t flag);
void sftim_SetAudioValid(SftimAdjuster* r, int32_t flag);
void sftim_SetSpeed(SftimAdjuster* r, int32_t numerator, int32_t denominator);
// Master time (mt over mu) and help time (ht over hu) to the output time, in unit mu.
int64_t sftim_Adjust(SftimAdjuster* r, int64_t mt, int64_t mu, int64_t ht, int64_t hu);
// One frame step of (time / unit) seconds.
void sftim_StepFrame(SftimAdjuster* r, int64_t time, int64_t unit);

// The process's timer over the counter the movie library starts.
void sftim_TimerSetup(int32_t channel);
void sftim_TimerRelease();
int64_t sftim_TimerNow();
int64_t sftim_TimerFrequency();
int32_t sftim_IsTimerUsable();
// The library's time base: the timer, else the handle's clock callback, else the
// vertical-sync clock. The unit is stored for sftim_GetTimeUnit.
int64_t sftim_GetTimeBase(SfdHandle* sfd);
int64_t sftim_GetTimeUnit();

// Named configuration values (12-character keys). No table is installed in the
// program; tests install one.
struct MwsfdCfgEntry {
    char key[12];
    int32_t value;
};
void mwsfd_InstallCfgTable(const MwsfdCfgEntry* entries, int32_t count);
// 0 with the value; -1 without a table; -3 when the key is not in it.
int32_t mwsfd_GetCfgValue(const char* key, int32_t* value);
