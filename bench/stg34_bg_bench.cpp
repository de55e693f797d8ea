// Stage 34's background drawn off-screen from the sample tree's hall data.
//   BM_Stage34BgDisplay   one frame of both display passes (the halls, then
//                         the additive beams) with the camera in one band
//                         (arg: the band's bit number, 1 = 0x2 ... 13 =
//                         0x2000); µs per frame, model draws per frame
//                         (draws).
//   BM_Stage34FrameLookup a frame-array entry ("sUn5Denki", modulus 30) looked
//                         up by name in the data module and checked (by_name_ns)
//                         beside the same entry through the cached, checked
//                         pointer (cached_ns), in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/data_module_scene.h"
#include "port/qtx_datadll.h"
#include "port/render/vertex_stream.h"
#include "port/vx_texlist.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/stg34/stg34_bg.h"
#include "src/kernel/world_freeze.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage34.h"

namespace {

VxTexTableEntry g_textureTable[kVxTextureTableSize];
VxTexInfo g_texturePool[kVxTextureTableSize];

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stg34-bg-bench-XXXXXX";
        if (!StartDataModuleBenchScene(dir, g_textureTable, g_texturePool)) return false;
        fixture::PeDataModuleBuilder module;
        std::string error;
        if (!fixture::WriteSampleStage34(module, "resource/gd_PC", &error)) return false;
        return LoadBenchDataModule(module);
    }();
    return ready;
}

void BM_Stage34BgDisplay(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device or data module");
    LandVisibilityMask[0] = 1u << state.range(0);
    StageFrameCounter = 100;
    // One frame first: the shaders are made on first use.
    Stage34BgDisplay(nullptr);
    Stage34BgDisplayBeams(nullptr);
    Stage34BgModelDraws = 0;
    for (auto _ : state) {
        vxResetVertexStream();
        vxIdentityMatrix(nullptr);
        Stage34BgDisplay(nullptr);
        Stage34BgDisplayBeams(nullptr);
        ++StageFrameCounter;
        benchmark::ClobberMemory();
    }
    state.counters["draws"] = double(Stage34BgModelDraws) / double(state.iterations());
}
BENCHMARK(BM_Stage34BgDisplay)->DenseRange(1, 13)->Unit(benchmark::kMicrosecond);

void BM_Stage34FrameLookup(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no data module");
    using Clock = std::chrono::steady_clock;
    constexpr int kLookups = 1000;
    double byName = 0.0, cached = 0.0;
    for (auto _ : state) {
        const auto a = Clock::now();
        for (uint32_t i = 0; i < kLookups; ++i) benchmark::DoNotOptimize(Stage34FrameModelByName("sUn5Denki", 30, i));
        const auto b = Clock::now();
        for (uint32_t i = 0; i < kLookups; ++i)
            benchmark::DoNotOptimize(Stage34FrameModel(Stage34FrameArray::Denki, i));
        const auto c = Clock::now();
        byName += std::chrono::duration<double, std::nano>(b - a).count();
        cached += std::chrono::duration<double, std::nano>(c - b).count();
    }
    const double n = double(state.iterations()) * kLookups;
    state.counters["by_name_ns"] = byName / n;
    state.counters["cached_ns"] = cached / n;
}
BENCHMARK(BM_Stage34FrameLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
