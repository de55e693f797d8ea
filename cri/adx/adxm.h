// The sound framework: starts the stream library (joints, file streams, players)
// and the machine's audio output, and runs the library's servers either on threads
// of its own (V-sync at 60 Hz) or, unthreaded, on the caller of ExecServers.
#pragma once
#include <cstdint>

struct AdxmFrameworkInfo {
    int32_t type;            // 1 threaded, 0 unthreaded
    int32_t vsync_priority;  // 2
    int32_t fs_priority;     // 1
    int32_t idle_priority;   // -15
};

// Where the mixed output goes: the machine's audio device (SDL's driver), the
// silent output that keeps time, or nowhere (the caller renders blocks itself).
enum class SoundOutput { Device, Silent, None };

// The output asks the device for 6 channels (5.1: front left, front right,
// centre, LFE, surround left and right); a device that gives fewer plays stereo.
// The stream players sound on the front pair.
constexpr int32_t kAdxmOutputChannels = 6;

// threaded: server threads. Returns 1 when started (or already running).
int32_t StartSoundFramework(void* window, bool threaded = true, SoundOutput output = SoundOutput::Device);
void StopSoundFramework();
bool SoundFrameworkStarted();
AdxmFrameworkInfo ADXM_GetFrameworkInfo();
// Sleeps until the next 1/60-second boundary of the millisecond clock (1 to 17 ms).
void ADXM_WaitVsync();
// A second source mixed into the output after the stream players (the audio
// engine's renderer): it adds `frames` interleaved frames of `channels` into out.
// Returns the frames the output had rendered (since the framework last started)
// before the source joined it: the output's thread is held out meanwhile, so the
// source's first frame is the output's frame of that number.
using AdxmExtraSource = void (*)(void* user, float* out, int32_t frames, int32_t channels);
uint64_t ADXM_SetExtraSource(AdxmExtraSource source, void* user);
// What the output device is fed: the stream players, then the extra source.
void ADXM_RenderOutput(float* out, int32_t frames, int32_t channels);

// One pass of the servers on the calling thread: every list unthreaded; only the
// main list (kind 5) threaded, the threads run the others.
void ExecServers();
