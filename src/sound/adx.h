// The stream layer's task: music, jingles and voices are serviced by one level-0
// task, `ADX_TaskLoop`, whose work record holds the music state and level and the
// three voice-stream handles. The music plays on stream slot 0 of the port's
// sound-player table; voices are members of the voice archive.
#pragma once
#include <cstdint>

#include "cri/adx/adxt.h"

struct Task;

enum : uint8_t {
    kBgmStartPending = 0,
    kBgmPlaying = 1,
    kBgmFadingIn = 2,
    kBgmFadingOut = 3,
    kBgmPaused = 4,
    kBgmNoRequest = 0xFF,
};

constexpr int32_t kBgmSilent = -999;    // the record's "muted" level
constexpr int32_t kBgmLowest = -960;    // lowest level applied to a player
constexpr int32_t kBgmFadeStep = 8;     // 0.1 dB a frame
constexpr int32_t kBgmMonoOffset = 55;  // fade-in targets are this much lower in mono
constexpr int32_t kBgmStartDelay = 5;   // frames from PlayBgm to the start
constexpr int32_t kVoiceStreams = 3;

struct AdxTaskWork {
    uint8_t state;           // kBgmStartPending .. kBgmPaused
    uint8_t requestedState;  // taken over when the state is neither 0 nor 4; kBgmNoRequest none
    uint8_t queueArmed;
    uint8_t startDelay;    // frames until the pending track starts; 0 none
    int16_t level;         // the music's level, 0.1 dB (kBgmSilent muted)
    int16_t targetLevel;   // fade-in target
    uint32_t musicHandle;  // non-zero once the music has been started
    ADXT voiceStreams[kVoiceStreams];
    uint8_t voiceClass[kVoiceStreams];
    uint8_t stateBeforePause;
    uint8_t jingleResume;  // 1: restart the music when the jingle in slot 0 ends
    uint8_t loadStatus;    // voice archive: 3 loaded, 4 failed
    uint8_t spare[2];
};

// The task, null when none exists; its destructor clears it.
extern Task* AdxTask;

// The voice archive's load status of each poll (3 loaded, 4 failed, else
// loading), for a load the caller scripts; null: the archive's own status.
extern int32_t (*AdxVoiceLoadStatus)();

// Creates the task once (a second call keeps the first); reloads the voice archive
// when the voice language changed, polling `CheckReadError` until the load ends.
void CreateAdxTask();
AdxTaskWork* GetAdxTaskWork();  // null when no task exists
// Stops the pending stream of slot 0 and re-arms the task's queue.
void ClearAdxQueue();
void ADX_TaskLoop(Task* task);

// Music.
void SetBgm(const char* name);
void PlayBgm();
void RequestBgm(const char* name);
void StopBgm();
void FadeInBgm(int32_t level);
void FadeOutBgm();
void SetBgmVolume(int32_t level);
void PauseBgm();
void ResumeBgm();
int32_t GetBgmStatus();
// Jingles in the music slot.
void PlayJingle(const char* name);
void PlayJingleThenBgm(const char* name);
void ResumeBgmAfterJingle();

// Voices of the voice archive.
int32_t PlayVoice(int32_t priorityClass, int32_t voice);
int32_t PlayVoiceNormal(int32_t voice);
void StopVoice(int32_t stream);
void StopAllVoices();
int32_t VoiceStreamStatus(int32_t stream);  // -1 idle without a player
const char* VoiceArchiveName(int32_t language);
int32_t VoiceArchiveMemberCount();
