// The translucency queue's sort: 128, 256 and 512 items in random, reversed and
// nearly sorted order (a copy of the order array is sorted per iteration).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "src/vx_sortqueue.h"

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
        for (int i = 0; i + 1 < n; i += 16) std::swap(items[static_cast<size_t>(i)].depth, items[static_cast<size_t>(i) + 1].depth);
    std::vector<SortedDrawItem*> base;
    for (auto& it : items) base.push_back(&it);
    std::vector<SortedDrawItem*> work(base.size());
    for (auto _ : state) {
        std::copy(base.begin(), base.end(), work.begin());
        SortDrawItems(work.data(), n);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetLabel(order == kRandom ? "random" : order == kReversed ? "reversed" : "nearly sorted");
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_SortQueueSort)
    ->ArgsProduct({{128, 256, 512}, {kRandom, kReversed, kNearlySorted}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
