// Stage 35's scenery pass drawn off-screen from the sample tree's stage data,
// beside stage 34's hall pass in the same run.
//   BM_Stage35BgDisplay  one scenery pass with player 0's area (arg: the
//                        area's bit number, 1 = 0x2 ... 19 = 0x80000); µs per
//                        pass, model draws per pass (draws). The worst area is
//                        the one of most draws.
//   BM_Stage34HallPass   stage 34's two display passes in its band 0x8 (arg 3)
//                        and 0x100 (arg 8); µs per frame and model draws.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/data_module_scene.h"
#include "port/render/vertex_stream.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/stagecommon/section_backdrop.h"
#include "src/stg34/stg34_bg.h"
#include "src/stg35/stg35.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage34.h"
#include "tools/fixture/sample_stage35.h"

namespace {

VxTexTableEntry g_stg35BenchTextures[kVxTextureTableSize];
VxTexInfo g_stg35BenchPool[kVxTextureTableSize];

bool Stage35BenchScene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stg35-bg-bench-XXXXXX";
        if (!StartDataModuleBenchScene(dir, g_stg35BenchTextures, g_stg35BenchPool)) return false;
        fixture::PeDataModuleBuilder module;
        std::string error;
        if (!fixture::WriteSampleStage34(module, "resource/gd_PC", &error)) return false;
        if (!fixture::WriteSampleStage35(module, "resource/gd_PC", &error)) return false;
        return LoadBenchDataModule(module);
    }();
    return ready;
}

// The background task the glow needs: its work and, once placed, its record.
Task* GlowTask() {
    static ObjectWork player{};
    static Task* task = [] {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "BgExec");
        PlayerObjectWorks[0] = &player;
        const uint32_t saved = LandVisibilityMask[0];
        LandVisibilityMask[0] = 0x2u;
        Stage35BgExec(t);
        LandVisibilityMask[0] = saved;
        return t;
    }();
    return task;
}

void BM_Stage35BgDisplay(benchmark::State& state) {
    if (!Stage35BenchScene()) return state.SkipWithError("no off-screen device or data module");
    Task* task = GlowTask();
    if (task == nullptr) return state.SkipWithError("no task");
    LandVisibilityMask[0] = 1u << state.range(0);
    StageFrameCounter = 100;
    SectionDrawLogOn = true;
    // One pass first: the shaders are made on first use.
    Stage35BgDisplay(task);
    SectionDrawLog().clear();
    for (auto _ : state) {
        vxResetVertexStream();
        vxIdentityMatrix(nullptr);
        Stage35BgDisplay(task);
        ++StageFrameCounter;
        benchmark::ClobberMemory();
    }
    state.counters["draws"] = double(SectionDrawLog().size()) / double(state.iterations());
    SectionDrawLog().clear();
    SectionDrawLogOn = false;
}
BENCHMARK(BM_Stage35BgDisplay)->DenseRange(1, 19)->Unit(benchmark::kMicrosecond);

void BM_Stage34HallPass(benchmark::State& state) {
    if (!Stage35BenchScene()) return state.SkipWithError("no off-screen device or data module");
    LandVisibilityMask[0] = 1u << state.range(0);
    StageFrameCounter = 100;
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
BENCHMARK(BM_Stage34HallPass)->Arg(3)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
