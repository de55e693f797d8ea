// The translucency queue's sort: 128, 256 and 512 items in random, reversed and
// nearly sorted order (a copy of the order array is sorted per iteration),
// beside std::stable_sort of the same array by the same key in the same run.
//   stable_sort_us       the reference's time per sort
//   over_stable_sort     how many times longer the queue's sort takes
//   over_stable_sort_best  the same from the fastest sort of each (steadier on a
//                        busy machine)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "bench/side_timer.h"
#include "src/kernel/vx_sortqueue.h"

namespace {

enum Order { kRandom = 0, kReversed = 1, kNearlySorted = 2 };

void BM_SortQueueSort(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto order = static_cast<Order>(state.range(1));
    std::vector<SortedDrawItem> items(static_cast<size_t>(n));
    std::srand(12345);
    for (int i = 0; i < n; ++i) {
        float depth = 0.0f;
        switch (order) {
            case kRandom: depth = -static_cast<float>(std::rand() % 100000) / 10.0f; break;
            case kReversed: depth = -static_cast<float>(i); break;  // nearest first: every pair out of order
            case kNearlySorted: depth = -static_cast<float>(n - i); break;
        }
        items[static_cast<size_t>(i)].depth = depth;
    }
    if (order == kNearlySorted)  // one swap in every 16 items
        for (int i = 0; i + 1 < n; i += 16)
            std::swap(items[static_cast<size_t>(i)].depth, items[static_cast<size_t>(i) + 1].depth);
    std::vector<SortedDrawItem*> base;
    for (auto& it : items) base.push_back(&it);
    std::vector<SortedDrawItem*> work(base.size());
    using Clock = SideTimer::Clock;
    SideTimer sorted, reference;
    for (auto _ : state) {
        std::copy(base.begin(), base.end(), work.begin());
        const auto t0 = Clock::now();
        SortDrawItems(work.data(), n);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        std::copy(base.begin(), base.end(), work.begin());
        const auto t2 = Clock::now();
        std::stable_sort(work.begin(), work.end(),
                         [](const SortedDrawItem* a, const SortedDrawItem* b) { return a->depth < b->depth; });
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
        const auto t3 = Clock::now();
        state.SetIterationTime(sorted.Add(t0, t1));
        reference.Add(t2, t3);
    }
    state.counters["stable_sort_us"] = reference.total * 1e6 / static_cast<double>(state.iterations());
    state.counters["over_stable_sort"] = sorted.total / reference.total;
    state.counters["over_stable_sort_best"] = sorted.best / reference.best;
    state.SetLabel(order == kRandom ? "random" : order == kReversed ? "reversed" : "nearly sorted");
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_SortQueueSort)
    ->ArgsProduct({{128, 256, 512}, {kRandom, kReversed, kNearlySorted}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
