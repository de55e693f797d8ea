// Render device costs: the render-state cache (ns per call with 90% of the calls
// repeating the cached value) and draws through the vertex stream off-screen
// (µs per 4-vertex strip draw, and how many fit in a 16.7 ms frame).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "port/app_shell.h"
#include "port/render/render_device.h"
#include "port/render/vertex_stream.h"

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
        RenderDevice* d = StartRenderDevice(p, &error);
        if (d) {
            vxAllocVertexStream();
            vxBuildStandardVertexDeclarations();
        }
        return d;
    }();
    return device;
}

void BM_RenderStateCache90PercentRepeats(benchmark::State& state) {
    RenderDevice* dev = Device();
    if (!dev) {
        state.SkipWithError("no render device");
        return;
    }
    // Every tenth call changes the value; the others repeat what the cache holds.
    struct Call {
        int32_t id;
        uint32_t value;
    };
    std::vector<Call> calls;
    const int32_t ids[] = {kRsZEnable, kRsZWriteEnable, kRsAlphaBlendEnable, kRsAlphaTestEnable, kRsCullMode};
    uint32_t current[kRenderStateCount] = {};
    for (int i = 0; i < 1000; ++i) {
        const int32_t id = ids[i % 5];
        if (i % 10 == 9) current[id] ^= 1;
        calls.push_back({id, current[id]});
    }
    size_t i = 0;
    for (auto _ : state) {
        const Call& c = calls[i];
        dev->SetRenderState(c.id, c.value);
        if (++i == calls.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderStateCache90PercentRepeats);

void BM_FourVertexStripDraw(benchmark::State& state) {
    RenderDevice* dev = Device();
    if (!dev) {
        state.SkipWithError("no render device");
        return;
    }
    dev->SetRenderState(kRsCullMode, kCullNone);
    CurrentVertexDeclaration = StandardVertexDeclarations[2];
    struct V {
        float x, y, z;
        uint32_t c;
    } const quad[4] = {{-0.1f, 0.1f, 0.5f, 0xFFFF0000u},
                       {0.1f, 0.1f, 0.5f, 0xFFFF0000u},
                       {-0.1f, -0.1f, 0.5f, 0xFFFF0000u},
                       {0.1f, -0.1f, 0.5f, 0xFFFF0000u}};
    int64_t n = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        vxBeginStrip(4);
        std::memcpy(vxStream.buffer + vxStream.cursor, quad, sizeof quad);
        vxStream.cursor += static_cast<int32_t>(sizeof quad);
        vxEndPrimitive();
        // A frame's worth of draws is presented now and then so the rasteriser's work counts.
        if (++n % 1000 == 0) {
            dev->Present();
            vxResetVertexStream();
        }
    }
    dev->Present();
    vxResetVertexStream();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > 0) state.counters["draws_per_16.7ms"] = static_cast<double>(state.iterations()) * 0.0167 / seconds;
}
BENCHMARK(BM_FourVertexStripDraw)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
