// The machine's audio output: one float stream at a fixed rate whose samples a
// render callback produces on the output's own thread. With a device, SDL's audio
// callback drives it; the silent form (no device wanted, or none opens) calls the
// callback every 10 ms for the samples the clock says have passed, in whole blocks
// of 128, at most 4,096 at a time (the rest is dropped and logged), so everything
// that counts output samples keeps real time.
#pragma once
#include <cstdint>

namespace audio {

// out: frames x channels interleaved floats to fill.
using RenderCallback = void (*)(void* user, float* out, int32_t frames, int32_t channels);

struct OutputInfo {
    int32_t rate = 0;
    int32_t channels = 0;
    int32_t frames = 0;    // samples per callback on the device
    bool device = false;   // false: the silent form
    char driver[32] = {};  // the SDL driver in use, or "silent"
};

constexpr int32_t kSilentBlock = 128;
constexpr int32_t kSilentMaxFrames = 4096;

// Opens the output once (a second call while open fails). want_device: open the
// device of SDL's audio driver (SDL_AUDIODRIVER chooses it; when no device opens,
// SDL's "dummy" driver is tried, then the silent form, each said once in the
// debug output). A device that does not give the channels asked (above 2) is
// opened for stereo instead; GetOutputInfo tells the count the callback gets
// (SDL's order for 6: front left, front right, centre, LFE, surround left and
// right). Returns false only when a form could not be started.
bool OpenOutput(int32_t rate, int32_t channels, int32_t frames, bool want_device, RenderCallback callback, void* user);
void CloseOutput();
bool OutputOpen();
OutputInfo GetOutputInfo();
// Treats devices as giving at most `channels` (0: no limit), as a stereo-only
// device would; for tests of the fall-back on any driver.
void SetDeviceChannelLimit(int32_t channels);
// Holds the output's thread out of the callback while the caller changes what it reads.
void LockOutput();
void UnlockOutput();

}  // namespace audio
