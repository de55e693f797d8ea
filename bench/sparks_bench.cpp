// The sparks of the explosion flash.
//   BM_TrailSparksFull  a ring started full (254 trail sparks), moved (with
//                       their five predicted points) and drawn once a frame
//                       while 3 new sparks a frame come in; it settles at 240
//                       (3 a frame living 80 frames); heap allocations a frame
//                       (0: the ring is fixed)
//   BM_FlashBursts      n bursts running side by side (their sprites, sparks
//                       and tasks) over their 21 frames, execs only
#include <benchmark/benchmark.h>

#include "bench/effect_bench_scene.h"
#include "port/render/vertex_stream.h"
#include "src/kernel/memory.h"
#include "src/object/ef_flash.h"
#include "src/object/ef_sparks.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"

namespace {

// The spark texture, white.
bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-sparks-bench-XXXXXX";
        static const char* names[1] = {"p_exp"};
        return effectbench::StartEffectBenchScene(dir, names, 1, 902, AssignTrailSparkTexture);
    }();
    return ready;
}

void BM_TrailSparksFull(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    FreeAllTasks();
    SweepDeferredFree(1);
    const VxVector v{0.0f, 0.3f, 0.0f};
    for (int i = 0; i < kSparkRingLive; ++i) {
        const VxVector at{static_cast<float>(i % 41 - 20), static_cast<float>(i % 31 - 15), -30.0f - (i % 7)};
        AddTrailSpark(&v, &at, 0.2f, -100000.0f);
    }
    size_t heapAllocations = 0;
    int frames = 0;
    for (auto _ : state) {
        const size_t before = GameBlocksHeld();
        for (int i = 0; i < 3; ++i) {
            const VxVector at{static_cast<float>(frames % 41 - 20), 0.0f, -30.0f};
            AddTrailSpark(&v, &at, 0.2f, -100000.0f);
        }
        const size_t after = GameBlocksHeld();
        if (after > before) heapAllocations += after - before;
        if (TrailSparkTask == nullptr) return state.SkipWithError("the sparks ended");
        SpSparkExec(TrailSparkTask);
        SelectTrailSparkTexture(TrailSparkTask);
        vxResetVertexStream();
        ++frames;
    }
    state.counters["sparks"] = TrailSparks != nullptr ? TrailSparks->count : 0;
    state.counters["heap_allocs_per_frame"] = frames > 0 ? static_cast<double>(heapAllocations) / frames : 0.0;
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_TrailSparksFull)->Unit(benchmark::kMicrosecond);

void BM_FlashBursts(benchmark::State& state) {
    InstallAllocatorTable();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        FreeAllTasks();
        SweepDeferredFree(1);
        CreateParticleCoreTask();
        for (int i = 0; i < n; ++i) CreateFlash(static_cast<float>(i), 0.0f, 0.0f, 20.0f);
        for (int f = 0; f < 21; ++f) ExecAllTaskLevels();
    }
    state.counters["frames"] = benchmark::Counter(21.0 * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_FlashBursts)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
