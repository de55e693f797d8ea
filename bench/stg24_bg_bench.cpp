// Stage 24's "_uv" land set drawn off-screen: 1,000 pads in front of the
// camera, all of group word 0.
//   BM_Stage24UvSetDraw     the background's draw of the set (its one-texture
//                           list, the visibility and depth tests, each entry
//                           placed and drawn alone): µs per 1,000 entries
//                           (us_per_1000) and model draws per frame (draws).
//   BM_Stage24LandManagerDraw  the land manager's visible list and draw of the
//                           same entries as the stage's land, in the same
//                           run: the same two counters.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "bench/data_module_scene.h"
#include "port/qtx_datadll.h"
#include "port/render/vertex_stream.h"
#include "port/vx_texlist.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/stage_data.h"
#include "src/stg24/stg24_bg.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage24.h"

namespace {

VxTexTableEntry g_textureTable[kVxTextureTableSize];
VxTexInfo g_texturePool[kVxTextureTableSize];

constexpr int kEntries = 1000;

// 40 x 25 pads 25 apart, 50 below the eye, from 100 to 700 ahead (-z).
std::vector<std::array<float, 3>> Pads() {
    std::vector<std::array<float, 3>> pads;
    for (int i = 0; i < kEntries; ++i)
        pads.push_back({-500.0f + 25.0f * float(i % 40), -50.0f, -100.0f - 25.0f * float(i / 40)});
    return pads;
}

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stg24-bg-bench-XXXXXX";
        if (!StartDataModuleBenchScene(dir, g_textureTable, g_texturePool)) return false;
        fixture::PeDataModuleBuilder module;
        const uint32_t set = fixture::AddStage24PadSet(module, Pads(), std::vector<uint32_t>(kEntries, 0u));
        module.Export("objLandTable0024_uv", set);
        module.Export("objLandTable0024", set);
        if (!LoadBenchDataModule(module)) return false;
        Stage24TakeData();
        return Stage24DataNow.landUv != nullptr;
    }();
    return ready;
}

void Finish(benchmark::State& state, double micros, double draws) {
    const double frames = double(state.iterations());
    state.counters["us_per_1000"] = frames > 0 ? micros / frames * (1000.0 / kEntries) : 0.0;
    state.counters["draws"] = frames > 0 ? draws / frames : 0.0;
}

void BM_Stage24UvSetDraw(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device or data module");
    LandVisibleGroups[0] = 0xFFFFFFFFu;
    LandViewCameras[0].pos = {0, 0, 0};
    StageFrameCounter = 0;
    // One frame untimed: the shaders are made on first use.
    Stage24BgDisplay(nullptr);
    vxResetVertexStream();
    Stage24LandSetDraws = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        vxIdentityMatrix(nullptr);
        Stage24BgDisplay(nullptr);
        vxResetVertexStream();
        ++StageFrameCounter;
    }
    const double micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    Finish(state, micros, double(Stage24LandSetDraws));
}
BENCHMARK(BM_Stage24UvSetDraw)->Unit(benchmark::kMicrosecond);

void BM_Stage24LandManagerDraw(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device or data module");
    auto* table = static_cast<LandTable*>(QTX_GetDataDllSymbol("objLandTable0024"));
    FreeAllTasks();
    InitPlayerCommon();
    LandInitBuffers();
    if (table == nullptr || StartLandManager(table) == 0) return state.SkipWithError("no land manager");
    LandViewCameras[0] = {{0, 0, 0}, {0, 0, 0}};
    LandPointLightMode = 0;
    LandBuildVisibleList();
    LandDrawVisible();
    vxResetVertexStream();
    double draws = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        vxIdentityMatrix(nullptr);
        LandDrawnLogCount = 0;
        LandBuildVisibleList();
        LandDrawVisible();
        draws += double(LandDrawnLogCount);
        vxResetVertexStream();
    }
    const double micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    Finish(state, micros, draws);
    StopLandManager();
    LandFreeBuffers();
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_Stage24LandManagerDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
