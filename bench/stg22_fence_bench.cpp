// The laser fence's display off-screen: one fence of 64 rows (a sweeping beam
// piece and two emitters a row) in microseconds per display, beside 64 plain
// draws of the beam model in the same loop. Counters: fence_us, plain_us,
// fence_over_plain and fence_over_plain_best.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/data_module_scene.h"
#include "bench/side_timer.h"
#include "port/render/vertex_stream.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/stagecommon/laser_fence.h"
#include "src/stagecommon/stage_data_finds.h"
#include "tools/fixture/sample_stage22_boxes.h"

namespace {

constexpr int kFenceRows = 64;

VxTexTableEntry gTable[kVxTextureTableSize];
VxTexInfo gPool[kVxTextureTableSize];

bool FenceScene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-fence-bench-XXXXXX";
        if (!StartDataModuleBenchScene(dir, gTable, gPool)) return false;
        VxView view{0.0f, 0.0f, 900.0f, 0.0f, 0.0f, -1.0f, 0, 10922};
        vxSetView(&view);
        vxSetAmbientColor(1.0f, 1.0f, 1.0f);
        fixture::PeDataModuleBuilder module;
        fixture::AddLaserFenceStageData(module, 22);
        return LoadBenchDataModule(module);
    }();
    return ready;
}

void BM_FenceDisplay(benchmark::State& state) {
    if (!FenceScene()) return state.SkipWithError("no off-screen device or data module");
    CurrentStage = 22;
    static ObjectWork player{};
    PlayerObjectWorks[0] = &player;
    Task* fence = CreateTaskWithWorks(kTaskWorkObject, 2, &LoadLaserFence, "LAZER");
    fence->objectWork->scale = {60.0f, 0.0f, float(kFenceRows)};
    fence->objectWork->ang = {1, 0, 0};  // solid: no followers
    LoadLaserFence(fence);
    if (fence->display == nullptr) return state.SkipWithError("the fence did not load");
    static const char* const kBeamName[] = {"Beam"};
    StageDataFinds beamFinds("korvaleStg22Lazer", "the fence benchmark", kBeamName, 1, nullptr);
    VxMeshModel* beam = beamFinds.Mesh(0);
    if (beam == nullptr) return state.SkipWithError("no beam model");
    auto plain = [&] {
        vxPushMatrix();
        vxTranslate(vxCurrentMatrix(), 0.0f, -315.0f, 0.0f);
        for (int i = 0; i < kFenceRows; ++i) {
            epDrawModel(beam);
            vxTranslate(vxCurrentMatrix(), 0.0f, 10.0f, 0.0f);
        }
        vxPopMatrix();
    };
    fence->display(fence);
    plain();
    vxResetVertexStream();
    SideTimer fenceTime, plainTime;
    for (auto _ : state) {
        ++StageFrameCounter;
        const auto t0 = SideTimer::Clock::now();
        fence->display(fence);
        const auto t1 = SideTimer::Clock::now();
        plain();
        const auto t2 = SideTimer::Clock::now();
        fenceTime.Add(t0, t1);
        plainTime.Add(t1, t2);
        vxResetVertexStream();
    }
    SetSideCounters(state, "fence_us", "plain_us", "fence_over_plain", fenceTime, plainTime,
                    double(std::max<benchmark::IterationCount>(state.iterations(), 1)), 1e6);
    FreeTask(fence);
    PlayerObjectWorks[0] = nullptr;
}
BENCHMARK(BM_FenceDisplay)->Unit(benchmark::kMicrosecond);

}  // namespace
