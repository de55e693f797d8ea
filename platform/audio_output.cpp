#include "platform/audio_output.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win_debug.h"

namespace audio {
namespace {

std::mutex g_stateLock;  // open and close
std::recursive_mutex g_renderLock;
bool g_open = false;
OutputInfo g_info;
RenderCallback g_callback = nullptr;
void* g_user = nullptr;
SDL_AudioDeviceID g_device = 0;
bool g_sdlAudioStarted = false;
std::thread g_silentThread;
std::atomic<bool> g_silentStop{false};
std::atomic<int32_t> g_channelLimit{0};

void Log(const char* text) { win::OutputDebugString(text); }

// Closing a device waits for its thread, and that thread may sit in a write the
// device never takes (a sound server or an output file that stopped reading):
// the close would wait for ever. It runs on a thread of its own and is waited
// for up to kDeviceCloseBound; past that it is left to end by itself (the
// output's callback is detached right after, so it renders silence) and the
// audio subsystem stays up to the end of the process.
constexpr std::chrono::milliseconds kDeviceCloseBound{1500};

bool CloseDeviceWithinBound(SDL_AudioDeviceID device) {
    std::promise<void> closed;
    std::future<void> done = closed.get_future();
    std::thread([device, closed = std::move(closed)]() mutable {
        SDL_CloseAudioDevice(device);
        closed.set_value();
    }).detach();
    return done.wait_for(kDeviceCloseBound) == std::future_status::ready;
}

void SdlCallback(void*, Uint8* stream, int length) {
    auto* out = reinterpret_cast<float*>(stream);
    int32_t frames = length / static_cast<int32_t>(sizeof(float)) / g_info.channels;
    std::lock_guard<std::recursive_mutex> lock(g_renderLock);
    if (g_callback) g_callback(g_user, out, frames, g_info.channels);
    else SDL_memset(stream, 0, length);
}

bool OpenDevice(const char* driver) {
    if (driver) {
        if (SDL_AudioInit(driver) != 0) return false;
    } else if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return false;
    }
    g_sdlAudioStarted = true;
    SDL_AudioSpec want{}, have{};
    want.freq = g_info.rate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(g_info.channels);
    want.samples = static_cast<Uint16>(g_info.frames);
    want.callback = SdlCallback;
    // The device may give fewer channels than asked. Anything but the count asked
    // falls back to stereo (SDL converts for a device of another width), and the
    // callback is told which it got.
    g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    const int32_t limit = g_channelLimit.load();
    if (g_device != 0 && want.channels > 2 &&
        (have.channels != want.channels || (limit > 0 && have.channels > limit))) {
        SDL_CloseAudioDevice(g_device);
        want.channels = 2;
        g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (g_device != 0) {
            g_info.channels = 2;
            Log("audio: the device gives no 6 channels; the output folds to stereo\n");
        }
    }
    if (g_device == 0) {
        if (driver) SDL_AudioQuit();
        else SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_sdlAudioStarted = false;
        return false;
    }
    const char* name = SDL_GetCurrentAudioDriver();
    std::snprintf(g_info.driver, sizeof g_info.driver, "%s", name ? name : "?");
    g_info.device = true;
    SDL_PauseAudioDevice(g_device, 0);
    return true;
}

void SilentLoop() {
    using Clock = std::chrono::steady_clock;
    std::vector<float> block(static_cast<size_t>(kSilentMaxFrames) * g_info.channels);
    auto last = Clock::now();
    int64_t carried_ns = 0;
    const int64_t ns_per_frame_num = 1000000000;
    while (!g_silentStop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto now = Clock::now();
        carried_ns += std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count();
        last = now;
        int64_t frames = carried_ns * g_info.rate / ns_per_frame_num;
        frames -= frames % kSilentBlock;
        if (frames > kSilentMaxFrames) {
            char text[96];
            std::snprintf(text, sizeof text, "audio: %lld output samples dropped (the output fell behind)\n",
                          static_cast<long long>(frames - kSilentMaxFrames));
            Log(text);
            carried_ns = 0;
            frames = kSilentMaxFrames;
        } else {
            carried_ns -= frames * ns_per_frame_num / g_info.rate;
        }
        if (frames == 0) continue;
        std::lock_guard<std::recursive_mutex> lock(g_renderLock);
        if (g_callback) g_callback(g_user, block.data(), static_cast<int32_t>(frames), g_info.channels);
    }
}

}  // namespace

bool OpenOutput(int32_t rate, int32_t channels, int32_t frames, bool want_device, RenderCallback callback, void* user) {
    std::lock_guard<std::mutex> state(g_stateLock);
    if (g_open || rate <= 0 || channels < 1 || channels > 8 || frames <= 0) return false;
    g_info = OutputInfo{};
    g_info.rate = rate;
    g_info.channels = channels;
    g_info.frames = frames;
    {
        std::lock_guard<std::recursive_mutex> lock(g_renderLock);
        g_callback = callback;
        g_user = user;
    }
    bool opened = false;
    if (want_device) {
        opened = OpenDevice(nullptr);
        if (!opened) {
            Log("audio: no audio device opened; SDL's \"dummy\" driver keeps time\n");
            opened = OpenDevice("dummy");
        }
    }
    if (!opened) {
        Log("audio: silent output keeps time\n");
        std::snprintf(g_info.driver, sizeof g_info.driver, "silent");
        g_silentStop = false;
        g_silentThread = std::thread(SilentLoop);
    }
    g_open = true;
    return true;
}

void CloseOutput() {
    std::lock_guard<std::mutex> state(g_stateLock);
    if (!g_open) return;
    bool closed = true;
    if (g_device != 0) {
        closed = CloseDeviceWithinBound(g_device);
        if (!closed)
            Log("audio: the device did not close in time (it takes no more samples); left to the process's end\n");
        g_device = 0;
    }
    if (g_sdlAudioStarted) {
        if (closed) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            SDL_AudioQuit();
        }
        g_sdlAudioStarted = false;
    }
    if (g_silentThread.joinable()) {
        g_silentStop = true;
        g_silentThread.join();
    }
    // The renderer is detached once the device is closed, so every frame the
    // device took came through it; a device left closing renders silence from
    // here on, and nothing it does reaches the caller's renderer.
    {
        std::lock_guard<std::recursive_mutex> lock(g_renderLock);
        g_callback = nullptr;
        g_user = nullptr;
    }
    g_open = false;
}

bool OutputOpen() {
    std::lock_guard<std::mutex> state(g_stateLock);
    return g_open;
}

OutputInfo GetOutputInfo() {
    std::lock_guard<std::mutex> state(g_stateLock);
    return g_info;
}

void SetDeviceChannelLimit(int32_t channels) { g_channelLimit = channels; }

void LockOutput() { g_renderLock.lock(); }
void UnlockOutput() { g_renderLock.unlock(); }

}  // namespace audio
