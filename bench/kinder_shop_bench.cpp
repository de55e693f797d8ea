// The shop's restock: one KinderRestock with every table open (180 emblems,
// the gate open, so the egg rows, the hat picks and the specials all draw),
// in microseconds, beside the least a restock must do: 24 entries written
// into the stock.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "platform/crt.h"
#include "src/kernel/save_record.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/stg_kinder/kinder_shop.h"

namespace {

void BM_KinderRestock(benchmark::State& state) {
    SaveGameData[save_offset::kEmblemCount] = 180;
    std::memset(SaveGameData + save_offset::kShopUnlocks, 0, 3);
    ProgressGateFlag = 1;
    AL_GetCurrentGarden()->ownerMark[0] = 5;
    AL_GetCurrentGarden()->ownerMark[1] = 7;
    crt::srand(1);
    for (auto _ : state) {
        KinderRestock();
        benchmark::DoNotOptimize(AL_GardenState.shopData);
    }
    state.counters["entries"] = double(KinderStockLength());
    ProgressGateFlag = 0;
}
BENCHMARK(BM_KinderRestock)->Unit(benchmark::kMicrosecond);

// The reference: 24 entries and the length written.
void BM_KinderFill24(benchmark::State& state) {
    for (auto _ : state) {
        KinderSetStockLength(0);
        for (uint8_t i = 0; i < 24; ++i) KinderStockAppend(3, i);
        benchmark::DoNotOptimize(AL_GardenState.shopData);
    }
}
BENCHMARK(BM_KinderFill24)->Unit(benchmark::kMicrosecond);

}  // namespace
