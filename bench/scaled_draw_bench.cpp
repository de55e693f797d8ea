// The scaled model draws off-screen, in microseconds per draw, each beside a
// plain vxDrawChunkModel of the same model in the same loop:
//   BM_ScaledDraw/0  DrawChunkModelScaled by (1, 3, 2)
//   BM_ScaledDraw/1  DrawChunkModelUniformScaled by 2
//   BM_ScaledDraw/2  DrawChunkModelScaledTinted by (1, 3, 2) with a tint
// The model: a 16 x 16 grid of coloured vertices (one colour per vertex), drawn
// as 15 strips. Counters: scaled_us, plain_us, scaled_over_plain (from the
// fastest iteration of each side).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/offscreen_scene.h"
#include "bench/side_timer.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/boss/common/scaled_draw.h"
#include "tools/fixture/model_writer.h"

namespace {

constexpr int kGrid = 16;

struct GridModel {
    std::vector<uint32_t> vwords;
    std::vector<uint16_t> pwords;
    VxChunkModel model{};
    GridModel() {
        std::vector<fixture::ChunkVertex> v;
        std::vector<uint32_t> colours;
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x) {
                v.push_back({{float(x) / (kGrid - 1) - 0.5f, float(y) / (kGrid - 1) - 0.5f, 0.0f}, {0, 0, 1}});
                colours.push_back(0xFF000000u >> (8 * ((x + y) % 3)) | 0x000000FFu);
            }
        vwords = fixture::VertexChunkList().Colors(0, v, colours).Finish();
        std::vector<int16_t> lengths;
        std::vector<fixture::StripVertex> strip;
        for (int y = 0; y + 1 < kGrid; ++y) {
            lengths.push_back(2 * kGrid);
            for (int x = 0; x < kGrid; ++x) {
                strip.push_back({uint16_t((y + 1) * kGrid + x)});
                strip.push_back({uint16_t(y * kGrid + x)});
            }
        }
        pwords = fixture::PolygonChunkList().Strips(64, 0, lengths, strip).Finish();
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = 0.75f;
    }
};

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-scaled-draw-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        VxView view{0.0f, 0.0f, 5.0f, 0.0f, 0.0f, -1.0f, 0, 10922};
        vxSetFieldOfView(10922);
        vxSetProjection(4.0f / 3.0f, 1.0f, 1000.0f);
        vxSetView(&view);
        vxSetAmbientColor(1.0f, 1.0f, 1.0f);
        VxDrawFlags |= kVxDrawCull;
        return true;
    }();
    return ready;
}

void BM_ScaledDraw(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    GridModel grid;
    const VxVector stretch = {1.0f, 3.0f, 2.0f};
    const int kind = int(state.range(0));
    auto scaled = [&] {
        vxPushMatrix();
        if (kind == 0) DrawChunkModelScaled(&stretch, &grid.model);
        else if (kind == 1) DrawChunkModelUniformScaled(&grid.model, 2.0f);
        else DrawChunkModelScaledTinted(&stretch, static_cast<int32_t>(0xFF80C040u), &grid.model);
        vxPopMatrix();
    };
    auto plain = [&] {
        vxPushMatrix();
        vxDrawChunkModel(&grid.model);
        vxPopMatrix();
    };
    // One draw of each untimed: the first draw of a kind prepares its programs.
    scaled();
    plain();
    vxResetVertexStream();
    SideTimer scaledTime, plainTime;
    for (auto _ : state) {
        const auto t0 = SideTimer::Clock::now();
        scaled();
        const auto t1 = SideTimer::Clock::now();
        plain();
        const auto t2 = SideTimer::Clock::now();
        scaledTime.Add(t0, t1);
        plainTime.Add(t1, t2);
        vxResetVertexStream();
    }
    const double n = double(state.iterations());
    state.counters["scaled_us"] = n > 0 ? scaledTime.total * 1e6 / n : 0.0;
    state.counters["plain_us"] = n > 0 ? plainTime.total * 1e6 / n : 0.0;
    state.counters["scaled_over_plain"] = plainTime.best > 0 ? scaledTime.best / plainTime.best : 0.0;
}
BENCHMARK(BM_ScaledDraw)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
