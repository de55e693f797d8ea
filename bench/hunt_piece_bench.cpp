// Hunt pieces drawn with their sheen.
//   BM_HuntPiecesSheen   one frame of 20 hunt pieces whose common model has
//                        2,000 coloured vertices, each drawn with its white
//                        sheen (the vertex colours worked out on the CPU every
//                        draw); µs per frame, beside untinted_us (the same 20
//                        pieces drawn as they stand, timed in the same run)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/offscreen_scene.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "src/kernel/memory.h"
#include "src/object/o_gemstone.h"
#include "src/kernel/task.h"
#include "tools/fixture/model_writer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPieces = 20;
constexpr int kRows = 40, kColumns = 50;  // 2,000 vertices

// A ball of kRows x kColumns coloured vertices drawn as one strip per row pair.
struct Ball {
    std::vector<uint32_t> vwords;
    std::vector<uint16_t> pwords;
    VxChunkModel model{};
    Ball() {
        using fixture::ChunkVertex;
        std::vector<ChunkVertex> v;
        std::vector<uint32_t> colours;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const float a = 3.14159265f * (static_cast<float>(r) + 0.5f) / kRows;
                const float b = 6.2831853f * static_cast<float>(c) / (kColumns - 1);
                const float x = std::sin(a) * std::cos(b), y = std::cos(a), z = std::sin(a) * std::sin(b);
                v.push_back({{x, y, z}, {x, y, z}});
                colours.push_back(0x3060C0FFu);
            }
        vwords = fixture::VertexChunkList().Colors(0, v, colours).Finish();
        std::vector<int16_t> lengths;
        std::vector<fixture::StripVertex> strip;
        for (int r = 0; r + 1 < kRows; ++r) {
            lengths.push_back(static_cast<int16_t>(2 * kColumns));
            for (int c = 0; c < kColumns; ++c) {
                strip.push_back({static_cast<uint16_t>(r * kColumns + c)});
                strip.push_back({static_cast<uint16_t>((r + 1) * kColumns + c)});
            }
        }
        pwords = fixture::PolygonChunkList().Strips(64, 0, lengths, strip).Finish();
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = 1.0f;
    }
};

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-hunt-piece-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        vxSetPerspective(10922, 4.0f / 3.0f, 0.5f, 1000.0f);
        vxIdentityMatrix(nullptr);
        InstallAllocatorTable();
        return true;
    }();
    return ready;
}

double DrawAll(bool sheen) {
    const auto a = Clock::now();
    for (int i = 0; i < kPieces; ++i) {
        if (!vxPushMatrix()) continue;
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, static_cast<float>(i % 5 - 2) * 3.0f, static_cast<float>(i / 5 - 2) * 3.0f, -20.0f);
        vxRotateY(m, i * 0x0C00);
        DrawHuntPieceLook(1, sheen);
        vxPopMatrix();
    }
    vxResetVertexStream();
    return std::chrono::duration<double>(Clock::now() - a).count();
}

void BM_HuntPiecesSheen(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    static Ball ball;
    VxChunkModel* const kept = HuntPieceModel;
    HuntPieceModel = &ball.model;
    ResetHuntPieceLook();
    double sheenSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        sheenSeconds += DrawAll(true);
        state.PauseTiming();
        plainSeconds += DrawAll(false);
        state.ResumeTiming();
    }
    HuntPieceModel = kept;
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["us_per_frame"] = sheenSeconds * 1e6 / n;
    state.counters["untinted_us"] = plainSeconds * 1e6 / n;
}
BENCHMARK(BM_HuntPiecesSheen)->Unit(benchmark::kMicrosecond);

}  // namespace
