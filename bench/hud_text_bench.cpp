// Text surfaces and the HUD off-screen: µs to measure and to make a surface
// whose text is up to 1,024 pixels wide, beside uploading a texture of the same
// size; µs per HUD frame and ns per number drawn.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "port/app_shell.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/render/vertex_stream.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/frontend/hud.h"
#include "src/kernel/memory.h"
#include "src/player/score.h"
#include "src/kernel/text_surface.h"
#include "bench/offscreen_scene.h"

using namespace Ostrel::RenderCore;

namespace {

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-hud-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        InstallAllocatorTable();
        return true;
    }();
    return ready;
}

// A text of about `pixels` width: 'M' is about 20 pixels at the surfaces' size.
std::string TextOfWidth(int64_t pixels) { return std::string(size_t(std::max<int64_t>(pixels / 20, 1)), 'M'); }

void BM_MeasureText(benchmark::State& state) {
    const std::string text = TextOfWidth(state.range(0));
    uint16_t w = 0, h = 0;
    for (auto _ : state) {
        MeasureText(text.c_str(), nullptr, 1, &w, &h);
        benchmark::DoNotOptimize(w);
    }
    state.counters["width"] = w;
}
BENCHMARK(BM_MeasureText)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_CreateTextSurface(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    const std::string text = TextOfWidth(state.range(0));
    for (auto _ : state) {
        TextSurface* s = CreateTextSurface(text.c_str(), 1, -1, -1);
        benchmark::DoNotOptimize(s);
        FreeTextSurface(s);
    }
}
BENCHMARK(BM_CreateTextSurface)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

// The upload alone: a texture of the size the surface of the same text gets,
// made and filled from a pixel buffer.
void BM_UploadSameSizeTexture(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    TextSurface* probe = CreateTextSurface(TextOfWidth(state.range(0)).c_str(), 1, -1, -1);
    const int w = probe->textureWidth, h = probe->textureHeight;
    FreeTextSurface(probe);
    std::vector<uint32_t> pixels(size_t(w) * h, 0x80FFFFFFu);
    for (auto _ : state) {
        RenderTexture* t = vxCreateTexture(w, h, 0, kFormatA8R8G8B8);
        LockRecord lock;
        if (t->Lock(0, &lock, 0)) {
            for (int y = 0; y < h; ++y)
                std::memcpy(static_cast<uint8_t*>(lock.bits) + size_t(y) * lock.pitch, &pixels[size_t(y) * w],
                            size_t(w) * 4);
            t->Unlock();
        }
        vxDeleteTexture(t);
    }
    state.counters["texture_w"] = w;
    state.counters["texture_h"] = h;
}
BENCHMARK(BM_UploadSameSizeTexture)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_DisplayScoreHud(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    DisplaySwitches[1] = 1;
    HudVisible = 1;
    int i = 0;
    for (auto _ : state) {
        HudCounters.score = i * 10;
        HudCounters.rings[0] = i % 1000;
        DisplayScoreHud();
        if (++i % 64 == 0) vxResetVertexStream();
    }
    vxResetVertexStream();
}
BENCHMARK(BM_DisplayScoreHud)->Unit(benchmark::kMicrosecond);

void BM_DrawHudNumber(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    HudNumber n{kHudNumberClamp, 3, 999, 0, 100.0f, 100.0f, 0.0f, 1.0f, 0xFFFFFFFFu};
    int i = 0;
    for (auto _ : state) {
        n.value = i % 1000;
        DrawHudNumber(&n);
        if (++i % 256 == 0) vxResetVertexStream();
    }
    vxResetVertexStream();
}
BENCHMARK(BM_DrawHudNumber)->Unit(benchmark::kNanosecond);

}  // namespace
