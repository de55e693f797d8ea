// Stage 28's eight blinking lamps off-screen, beside a reference measured in
// the same loop:
//   BM_Stage28LampsBesidePlainDraws  the eight lamps drawn as the background
//                                    display draws them (a tinted scratch copy
//                                    of each lamp's coloured vertex chunk, the
//                                    culling test, the draw), beside the same
//                                    model drawn plainly at the same eight
//                                    places. Each lamp is an 8 x 8 grid of
//                                    coloured vertices (7 strips). Counters:
//                                    tinted_us and plain_us per pass of eight,
//                                    tinted_over_plain(_best).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/offscreen_scene.h"
#include "bench/side_timer.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/stg28/stg28.h"
#include "tools/fixture/model_writer.h"

namespace {

constexpr int kLampGrid = 8;

struct LampModel {
    std::vector<uint32_t> vwords;
    std::vector<uint16_t> pwords;
    VxChunkModel model{};
    LampModel() {
        std::vector<fixture::ChunkVertex> v;
        for (int y = 0; y < kLampGrid; ++y)
            for (int x = 0; x < kLampGrid; ++x)
                v.push_back(
                    {{40.0f * float(x) / (kLampGrid - 1) - 20.0f, 40.0f * float(y) / (kLampGrid - 1) - 20.0f, 0.0f},
                     {0, 0, 1}});
        vwords = fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(v.size(), 0xF0C040FFu)).Finish();
        std::vector<int16_t> lengths;
        std::vector<fixture::StripVertex> strip;
        for (int y = 0; y + 1 < kLampGrid; ++y) {
            lengths.push_back(2 * kLampGrid);
            for (int x = 0; x < kLampGrid; ++x) {
                strip.push_back({uint16_t((y + 1) * kLampGrid + x)});
                strip.push_back({uint16_t(y * kLampGrid + x)});
            }
        }
        pwords = fixture::PolygonChunkList().Strips(64, 0, lengths, strip).Finish();
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = 29.0f;
    }
};

bool Stage28LampScene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stg28-lamps-bench-XXXXXX";
        // From beside the row of lamps, looking along it.
        const VxView view{-400.0f, -4150.0f, -19400.0f, -285.0f, -50.0f, -1200.0f, 0, 10922};
        return StartOffscreenBenchView(dir, view);
    }();
    return ready;
}

void DrawLampsAt(VxChunkModel* model, uint32_t colour) {
    for (const auto& at : stg28::kStage28LampPositions) {
        if (!vxPushMatrix()) continue;
        vxTranslate(vxCurrentMatrix(), at[0], at[1], at[2]);
        if (colour == 0xFFFFFFFFu) vxDrawChunkModel(model);
        else stg28::DrawStage28Lamp(model, colour);
        vxPopMatrix();
    }
}

void BM_Stage28LampsBesidePlainDraws(benchmark::State& state) {
    if (!Stage28LampScene()) return state.SkipWithError("no off-screen device");
    LampModel lamp;
    // Frame 32 of the blink: alpha 127, so every lamp is drawn tinted.
    const uint32_t colour = stg28::Stage28LampColour(32);
    auto tinted = [&] { DrawLampsAt(&lamp.model, colour); };
    auto plain = [&] { DrawLampsAt(&lamp.model, 0xFFFFFFFFu); };
    tinted();
    plain();
    vxResetVertexStream();
    SideTimer tintedTime, plainTime;
    int64_t passes = 0;
    for (auto _ : state) {
        const auto t0 = SideTimer::Clock::now();
        tinted();
        const auto t1 = SideTimer::Clock::now();
        plain();
        const auto t2 = SideTimer::Clock::now();
        tintedTime.Add(t0, t1);
        plainTime.Add(t1, t2);
        vxResetVertexStream();
        ++passes;
    }
    state.counters["lamps"] = stg28::kStage28Lamps;
    SetSideCounters(state, "tinted_us", "plain_us", "tinted_over_plain", tintedTime, plainTime,
                    passes > 0 ? double(passes) : 1.0, 1e6);
}
BENCHMARK(BM_Stage28LampsBesidePlainDraws)->Unit(benchmark::kMicrosecond);

}  // namespace
