// Stage 31's crumbling bridge off-screen over the sample tree's data (its
// 64 pieces, each its own box model, written into a temporary folder at
// set-up): the bridge's display while it collapses (every piece placed on
// its fall and drawn), beside the same bridge whole (its one model). Counter:
// µs per display.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/stage_demo_run.h"
#include "port/render/vertex_stream.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/object/set.h"
#include "src/stg31/platforms31.h"
#include "tools/fixture/sample_stage31.h"

namespace {

constexpr int kBridgeDisplays = 2000;
SetObjectSlot g_bridgeSlot{};

// The bridge loaded 200 in front of the camera, its collapse frame at c.
Task* MakeBridge(int32_t c) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, &stg31::LoadFallAshiba, "FALLASHIBA");
    if (t == nullptr) return nullptr;
    g_bridgeSlot = SetObjectSlot{};
    g_bridgeSlot.flags = kSetSlotActive | kSetSlotLoaded | kSetSlotKeepLoaded;
    g_bridgeSlot.unloadRangeSquared = 1.0e12f;
    g_bridgeSlot.task = t;
    t->setEntry = &g_bridgeSlot;
    t->objectWork->pos = {0.0f, -40.0f, -200.0f};
    stg31::LoadFallAshiba(t);
    t->objectWork->action = c > 0 ? 1 : 0;
    t->objectWork->spare = uint16_t(c);
    return t;
}

double MicrosPerDisplay(Task* bridge) {
    stg31::FallAshibaDisplay(bridge);
    vxResetVertexStream();
    const auto a = std::chrono::steady_clock::now();
    for (int i = 0; i < kBridgeDisplays; ++i) {
        stg31::FallAshibaDisplay(bridge);
        vxResetVertexStream();
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
    return s * 1.0e6 / kBridgeDisplays;
}

void BM_Stage31BridgeCollapsingBesideWhole(benchmark::State& state) {
    if (!stagebench::DemoScene()) return state.SkipWithError("no off-screen device or sample tree");
    const VxView view{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0, 10922};
    vxSetFieldOfView(10922);
    vxSetProjection(4.0f / 3.0f, 1.0f, 10000.0f);
    vxSetView(&view);
    double collapsing = 0, whole = 0;
    for (auto _ : state) {
        FreeAllTasks();
        SweepDeferredFree(1);
        LandInitBuffers();
        // Halfway through the fall: the ends gone, the middle hopping.
        Task* falling = MakeBridge(120);
        if (falling == nullptr) return state.SkipWithError("no task");
        collapsing = MicrosPerDisplay(falling);
        FreeAllTasks();
        SweepDeferredFree(1);
        Task* standing = MakeBridge(0);
        if (standing == nullptr) return state.SkipWithError("no task");
        whole = MicrosPerDisplay(standing);
        FreeAllTasks();
        SweepDeferredFree(1);
        LandFreeBuffers();
    }
    state.counters["pieces"] = fixture::kStage31BridgePieces;
    state.counters["collapsing_us_per_display"] = collapsing;
    state.counters["whole_us_per_display"] = whole;
}
BENCHMARK(BM_Stage31BridgeCollapsingBesideWhole)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
