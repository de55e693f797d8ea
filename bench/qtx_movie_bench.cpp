// The movie player's per-frame work on the main thread, off-screen:
//   BM_MovieUpdate        the manager's update carrying a new picture: get,
//                         conversion into the locked texture, upload, release; the
//                         decode runs untimed beforehand. At 320 x 240 "mv320.sfd",
//                         at 720 x 480 and 1024 x 768 noisy movies of 8 and 20 Mbit/s
//   BM_PlainTextureUpload a plain copy of the same bytes into a texture of that
//                         size with its upload, at 320 x 240, 720 x 480, 1024 x 768
// Counter: ms per operation (the benchmark's own time).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "cri/adx/adxm.h"
#include "cri/adx/adxt.h"
#include "cri/audio/stream_decoders.h"
#include "cri/sofdec/mwply.h"
#include "cri/sofdec/sfd.h"
#include "port/app_shell.h"
#include "port/qtx_movie.h"
#include "port/render/render_device.h"
#include "tools/fixture/movie_writer.h"

using namespace Ostrel::RenderCore;

namespace {

RenderDevice* Device() {
    static RenderDevice* device = [] {
        ScreenWidth = 640.f;
        ScreenHeight = 480.f;
        DeviceCreateParams p{};
        p.backBufferFormat = kFormatA8R8G8B8;
        p.depthStencilFormat = kFormatD24S8;
        p.width = 640;
        p.height = 480;
        p.vsync = 1;
        std::string error;
        return StartRenderDevice(p, &error);
    }();
    return device;
}

// The movie of a size, encoded once (empty without ffmpeg).
const std::vector<uint8_t>& Movie(int32_t width) {
    static const std::vector<uint8_t> mv320 = fixture::MakeMv320(2).file;
    static const std::vector<uint8_t> mv720 = fixture::MakeNoisyMovie(720, 480, 30, 8).file;
    static const std::vector<uint8_t> mv1024 = fixture::MakeNoisyMovie(1024, 768, 30, 20).file;
    return width >= 1024 ? mv1024 : width >= 720 ? mv720 : mv320;
}

uint64_t g_ticks = 0;
uint64_t Counter() { return g_ticks * 1000; }

// One tick of the virtual clock with the decode server run, then the update.
void Tick(QTXMovieManagerImpl& manager) {
    ++g_ticks;
    for (int i = 0; i < 16 && MWSFSVR_IdleThrdProc(nullptr) == 1; ++i) {}
    std::vector<float> out(800 * 2);
    ADXT_RenderOutput(out.data(), 800, 2);
    manager.Update();
}

void BM_MovieUpdate(benchmark::State& state) {
    const std::vector<uint8_t>& movie = Movie(static_cast<int32_t>(state.range(0)));
    if (Device() == nullptr || movie.empty()) {
        state.SkipWithError(Device() == nullptr ? "no render device" : "no ffmpeg");
        return;
    }
    sfd_SetTimerSource(Counter, 60000);
    StartSoundFramework(nullptr, false, SoundOutput::None);
    criAudio_InstallStreamDecoders();
    QTXMovieManagerImpl manager;
    manager.Initialize(nullptr, nullptr);
    QTXMoviePlayer* player = manager.CreateMovie();
    const QTXMovieParams params{0, 24000000, 1024, 768, 3};
    if (player == nullptr || !player->OpenMemory(movie.data(), static_cast<int32_t>(movie.size()), &params) ||
        !player->Play(kMovieLoop)) {
        state.SkipWithError("the movie does not open");
    } else {
        // Until the first picture is in the texture (a large movie buffers for a while).
        for (int t = 0; t < 1200 && player->GetTexture() == nullptr; ++t) Tick(manager);
        for (auto _ : state) {
            // Two ticks of the virtual clock: one picture due at 29.97 a second.
            state.PauseTiming();
            for (int t = 0; t < 2; ++t) {
                ++g_ticks;
                for (int i = 0; i < 16 && MWSFSVR_IdleThrdProc(nullptr) == 1; ++i) {}
                std::vector<float> out(800 * 2);
                ADXT_RenderOutput(out.data(), 800, 2);
            }
            state.ResumeTiming();
            manager.Update();
        }
        RenderTexture* texture = player->GetTexture();
        state.SetLabel(texture == nullptr ? "no picture"
                                          : std::to_string(texture->width) + " x " + std::to_string(texture->height));
    }
    manager.Finalize();
    StopSoundFramework();
    sfd_SetTimerSource(nullptr, 0);
}
BENCHMARK(BM_MovieUpdate)->Arg(320)->Arg(720)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_PlainTextureUpload(benchmark::State& state) {
    if (Device() == nullptr) {
        state.SkipWithError("no render device");
        return;
    }
    const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    RenderTexture texture;
    if (!texture.Create(1, w, h, 1, 2, 1, 1, 1)) {
        state.SkipWithError("no texture");
        return;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    for (auto _ : state) {
        LockRecord lock;
        if (!texture.Lock(0, &lock, 1)) {
            state.SkipWithError("no lock");
            break;
        }
        for (int32_t r = 0; r < h; ++r)
            std::memcpy(static_cast<uint8_t*>(lock.bits) + static_cast<size_t>(r) * lock.pitch,
                        bytes.data() + static_cast<size_t>(r) * w * 4, static_cast<size_t>(w) * 4);
        texture.Unlock();
    }
}
BENCHMARK(BM_PlainTextureUpload)->Args({320, 240})->Args({720, 480})->Args({1024, 768})->Unit(benchmark::kMillisecond);

}  // namespace
