// The treasure hunt's piece choice with its lists full: the spread choice
// ranks lists B and D (176 candidates) for the second piece and all four lists
// (272) for the third; the one-player choice ranks B and D, then C. In µs per
// choice.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/crt.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/game_flow.h"

namespace {

struct FullLists {
    HuntCandidate lists[4][128];
    SearchGemstonesWork work;
    FullLists() {
        std::memset(static_cast<void*>(&work), 0, sizeof work);
        for (int l = 0; l < 4; ++l) work.lists[l] = lists[l];
    }
    // Every list at capacity, places spread over a 2,000-unit square.
    void Refill() {
        for (int l = 0; l < 4; ++l) {
            work.listCounts[l] = int16_t(kHuntListCapacity[l]);
            for (int i = 0; i < kHuntListCapacity[l]; ++i)
                lists[l][i] = HuntCandidate{
                    int8_t(l == 3 ? 10 : l),
                    int8_t(i),
                    0,
                    {float((i * 7919 + l * 331) % 2000), float(i % 13), float((i * 104729 + l * 17) % 2000)}};
        }
        for (HuntCandidate& s : work.slots) s.kind = kHuntEmpty;
        work.remaining = 0;
    }
};

void BM_SpreadChoice272(benchmark::State& state) {
    DemoMode = 1;  // no discarded numbers
    crt::srand(0xDEAD0CABu);
    FullLists f;
    for (auto _ : state) {
        state.PauseTiming();
        f.Refill();
        state.ResumeTiming();
        PickHuntPiecesSpread(&f.work);
        benchmark::DoNotOptimize(f.work.slots[2].position.x);
    }
    DemoMode = 0;
}
BENCHMARK(BM_SpreadChoice272)->Unit(benchmark::kMicrosecond);

void BM_OnePlayerChoice(benchmark::State& state) {
    DemoMode = 1;
    crt::srand(0xDEAD0CABu);
    FullLists f;
    for (auto _ : state) {
        state.PauseTiming();
        f.Refill();
        state.ResumeTiming();
        PickHuntPiecesOnePlayer(&f.work);
        benchmark::DoNotOptimize(f.work.slots[2].position.x);
    }
    DemoMode = 0;
}
BENCHMARK(BM_OnePlayerChoice)->Unit(benchmark::kMicrosecond);

}  // namespace
