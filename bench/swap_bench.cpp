// Byte-swap guard cost per word: one conversion pass over a 1 MB and an 8 MB
// image, every word once, and the same with every word reached twice (shared
// data), where the second visit must find the word already converted. The pass
// includes its begin and end (emptying the set). Counter ns_per_word: wall time
// of the pass divided by the words visited.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "port/vx_swap.h"

namespace {

void RunPasses(benchmark::State& state, int visits) {
    std::vector<uint32_t> image(static_cast<size_t>(state.range(0)) / 4, 0x11223344u);
    double seconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        vxBeginSwapPass();
        for (int v = 0; v < visits; ++v) {
            for (auto& w : image) vxSwapWordOnce(&w);
        }
        vxEndSwapPass();
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double words = static_cast<double>(image.size()) * visits * static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(words));
    state.counters["ns_per_word"] = seconds * 1e9 / words;
}

void BM_SwapPassOnce(benchmark::State& state) { RunPasses(state, 1); }
void BM_SwapPassShared(benchmark::State& state) { RunPasses(state, 2); }

}  // namespace

BENCHMARK(BM_SwapPassOnce)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwapPassShared)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);
