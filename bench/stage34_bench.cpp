// Stage 34 of the sample tree on the later stages' frame.
//   BM_Stage34InitAndFree      InitStage34 then FreeStage34 (the frame's 19 and
//                              10 steps over the sample tree's files): µs per
//                              pair, and init_blocks, the game blocks the
//                              init holds when it ends
//   BM_DataSymbolLookup        one data-module lookup by name
//                              ("nbgTexlists_stg34"), the way per-frame stage
//                              code would find a record: ns per lookup, beside
//                              cached_ns, the same record read through a
//                              pointer kept from one lookup, timed in the same run
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/offscreen_scene.h"
#include "bench/stage_bench_session.h"
#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/qtx_path.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_session.h"
#include "src/stg34/stg34.h"
#include "src/kernel/task.h"
#include "tools/fixture/sample_tree.h"

namespace {

using Clock = std::chrono::steady_clock;

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stage34-bench-XXXXXX";
        if (!stagebench::StartSampleTreeScene(dir)) return false;
        LandInitBuffers();
        InitLandPolygonCache();
        CurrentStage = 34;
        return LoadDataModule() == 1;
    }();
    return ready;
}

void BM_Stage34InitAndFree(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device or sample tree");
    double seconds = 0;
    int64_t pairs = 0;
    size_t held = 0;
    for (auto _ : state) {
        FreeAllTasks();
        SweepDeferredFree(1);
        const size_t before = GameBlocksHeld();
        const auto a = Clock::now();
        InitStage34();
        held = GameBlocksHeld() - before;
        FreeStage34();
        seconds += std::chrono::duration<double>(Clock::now() - a).count();
        ++pairs;
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    state.counters["us_per_pair"] = pairs > 0 ? 1e6 * seconds / double(pairs) : 0.0;
    state.counters["init_blocks"] = double(held);
}
BENCHMARK(BM_Stage34InitAndFree)->Unit(benchmark::kMicrosecond)->Iterations(20);

void BM_DataSymbolLookup(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device or sample tree");
    constexpr int kReads = 10000;
    // The reference: the record read through a pointer kept from one lookup.
    void* const* cached = static_cast<void* const*>(QTX_GetDataDllSymbol("nbgTexlists_stg34"));
    if (cached == nullptr) return state.SkipWithError("no model-list array in the sample tree");
    uintptr_t sink = 0;
    const auto c0 = Clock::now();
    for (int i = 0; i < kReads; ++i) {
        benchmark::DoNotOptimize(cached);
        sink += reinterpret_cast<uintptr_t>(cached[0]);
    }
    const double cachedNs = 1e9 * std::chrono::duration<double>(Clock::now() - c0).count() / kReads;
    double seconds = 0;
    int64_t lookups = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        for (int i = 0; i < kReads; ++i) {
            auto* table = static_cast<void* const*>(QTX_GetDataDllSymbol("nbgTexlists_stg34"));
            sink += reinterpret_cast<uintptr_t>(table[0]);
        }
        seconds += std::chrono::duration<double>(Clock::now() - a).count();
        lookups += kReads;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["ns_per_lookup"] = lookups > 0 ? 1e9 * seconds / double(lookups) : 0.0;
    state.counters["cached_ns"] = cachedNs;
}
BENCHMARK(BM_DataSymbolLookup)->Iterations(5);

}  // namespace
