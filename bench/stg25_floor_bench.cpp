// Stage 25's lit floors off-screen: both floors' 48 tiles drawn tinted by the
// floor display, beside the same 48 tiles drawn plainly at the same places in
// the same loop. Each tile is an 8 x 8 grid of coloured vertices (7 strips).
// Counters: tinted_vertices_per_ms, plain_vertices_per_ms and
// tinted_over_plain (from the fastest iteration of each side).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/offscreen_scene.h"
#include "bench/side_timer.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/land/land.h"
#include "src/stg25/stg25_draw.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "tools/fixture/model_writer.h"

namespace {

constexpr int kGrid = 8;
constexpr int kTiles = 48;

struct TileModel {
    std::vector<uint32_t> vwords;
    std::vector<uint16_t> pwords;
    VxChunkModel model{};
    TileModel() {
        std::vector<fixture::ChunkVertex> v;
        for (int z = 0; z < kGrid; ++z)
            for (int x = 0; x < kGrid; ++x)
                v.push_back({{24.0f * float(x) / (kGrid - 1) - 12.0f, 0.0f, 24.0f * float(z) / (kGrid - 1) - 12.0f},
                             {0, 1, 0}});
        vwords = fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(v.size(), 0xFFFFFFFFu)).Finish();
        std::vector<int16_t> lengths;
        std::vector<fixture::StripVertex> strip;
        for (int z = 0; z + 1 < kGrid; ++z) {
            lengths.push_back(2 * kGrid);
            for (int x = 0; x < kGrid; ++x) {
                strip.push_back({uint16_t((z + 1) * kGrid + x)});
                strip.push_back({uint16_t(z * kGrid + x)});
            }
        }
        pwords = fixture::PolygonChunkList().Strips(64, 0, lengths, strip).Finish();
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = 17.0f;
    }
};

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stg25-floor-bench-XXXXXX";
        // From high above both floors.
        const VxView view{700.0f, 1500.0f, 900.0f, 0.0f, -1580.0f, -500.0f, 0, 10922};
        return StartOffscreenBenchView(dir, view);
    }();
    return ready;
}

void BM_Stage25Floors(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    TileModel tiles[3];
    Stage25DrawModels& d = Stage25Models(false);
    for (int i = 0; i < 3; ++i) d.tile[i] = &tiles[i].model;
    CurrentViewportIndex = 0;
    LandVisibleGroups[0] = 0x200000u | 0x80000000u;
    // Frame 30: no tile at its peak, so every one is drawn tinted.
    StageFrameCounter = 30;
    auto tinted = [] { Stage25FloorDisplay(nullptr); };
    auto plain = [&] {
        for (int floor = 0; floor < 2; ++floor)
            for (int r = 0; r < 3; ++r)
                for (int i = 0; i < 8; ++i) {
                    vxPushMatrix();
                    VxMatrix* m = vxCurrentMatrix();
                    if (floor == 0) {
                        vxTranslate(m, 31.25f * float(i) - 125.0f, -130.0f, 730.0f + 55.0f * float(r));
                    } else {
                        vxTranslate(m, 1345.0f + 55.0f * float(r), -30.0f, 125.0f - 31.25f * float(i));
                        vxRotateY(m, 0x4000);
                    }
                    vxDrawChunkModel(&tiles[kStage25TileModel[floor][r]].model);
                    vxPopMatrix();
                }
    };
    tinted();
    plain();
    vxResetVertexStream();
    SideTimer tintedTime, plainTime;
    for (auto _ : state) {
        const auto t0 = SideTimer::Clock::now();
        tinted();
        const auto t1 = SideTimer::Clock::now();
        plain();
        const auto t2 = SideTimer::Clock::now();
        tintedTime.Add(t0, t1);
        plainTime.Add(t1, t2);
        vxResetVertexStream();
    }
    const double vertices = double(kTiles) * kGrid * kGrid;
    state.counters["tinted_vertices_per_ms"] = tintedTime.best > 0 ? vertices / (tintedTime.best * 1e3) : 0.0;
    state.counters["plain_vertices_per_ms"] = plainTime.best > 0 ? vertices / (plainTime.best * 1e3) : 0.0;
    state.counters["tinted_over_plain"] = plainTime.best > 0 ? tintedTime.best / plainTime.best : 0.0;
    ForgetStage25DrawData();
}
BENCHMARK(BM_Stage25Floors)->Unit(benchmark::kMicrosecond);

}  // namespace
