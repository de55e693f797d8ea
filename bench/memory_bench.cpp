// The memory manager: tagged allocation and free, the per-frame sweep and the
// final flush, in ns per block.
#include <benchmark/benchmark.h>

#include <vector>

#include "src/kernel/memory.h"

namespace {

const char kFile[] = "..\\..\\src\\bench";

void ReportPerBlock(benchmark::State& state, double blocksPerIteration) {
    state.counters["per_block"] = benchmark::Counter(static_cast<double>(state.iterations()) * blocksPerIteration,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One block's whole life: allocate, free (queued), and its share of the ten
// sweeps that release it. `range(0)` blocks per frame.
void BM_AllocFreeSweep(benchmark::State& state) {
    InstallAllocatorTable();
    SweepDeferredFree(1);
    const int perFrame = static_cast<int>(state.range(0));
    std::vector<void*> blocks(perFrame);
    for (auto _ : state) {
        for (int i = 0; i < perFrame; ++i) blocks[i] = AllocTagged(84, kFile, 1);
        for (int i = 0; i < perFrame; ++i) FreeTagged(blocks[i], kFile, 2);
        SweepDeferredFree(0);
    }
    SweepDeferredFree(1);
    ReportPerBlock(state, perFrame);
}
BENCHMARK(BM_AllocFreeSweep)->Arg(16)->Arg(256)->Arg(2000);

// Allocation alone (the blocks are flushed outside the timing).
void BM_AllocTagged(benchmark::State& state) {
    InstallAllocatorTable();
    SweepDeferredFree(1);
    constexpr int kBatch = 1000;
    std::vector<void*> blocks(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) blocks[i] = AllocTagged(48, kFile, 3);
        state.PauseTiming();
        for (void* b : blocks) FreeTagged(b, kFile, 4);
        SweepDeferredFree(1);
        state.ResumeTiming();
    }
    ReportPerBlock(state, kBatch);
}
BENCHMARK(BM_AllocTagged);

// The sweep over a list that holds ten frames of frees, one frame released each time.
void BM_SweepSteadyList(benchmark::State& state) {
    InstallAllocatorTable();
    SweepDeferredFree(1);
    const int perFrame = static_cast<int>(state.range(0));
    for (int frame = 0; frame < 10; ++frame) {
        for (int i = 0; i < perFrame; ++i) FreeTagged(AllocTagged(16, kFile, 5), kFile, 6);
        SweepDeferredFree(0);
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < perFrame; ++i) FreeTagged(AllocTagged(16, kFile, 5), kFile, 6);
        state.ResumeTiming();
        SweepDeferredFree(0);
    }
    SweepDeferredFree(1);
    ReportPerBlock(state, perFrame * 10.0);
}
BENCHMARK(BM_SweepSteadyList)->Arg(100)->Arg(1000);

// The final flush of a long list (a mode's end frees hundreds of records at once).
void BM_FinalFlush(benchmark::State& state) {
    InstallAllocatorTable();
    SweepDeferredFree(1);
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < count; ++i) FreeTagged(AllocTagged(32, kFile, 7), kFile, 8);
        state.ResumeTiming();
        SweepDeferredFree(1);
    }
    ReportPerBlock(state, count);
}
BENCHMARK(BM_FinalFlush)->Arg(1000)->Arg(10000);

}  // namespace
