// The store of the garden record with full item lists, beside a plain copy of
// the record (timed in the same run):
//   BM_GardenStoreFullLists   the neutral garden with 7 trees and full lists
//                             (10 small animals and drives, 40 fruit, 12
//                             seeds, 24 hats, a quarter of them held): each
//                             iteration is one AL_StoreGardenData (the four
//                             list walks, the live state and the seal of
//                             51,820 bytes). store_us is that store; copy_us a
//                             memcpy of the 51,820-byte record.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/side_timer.h"
#include "platform/crt.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"

namespace {

void BM_GardenStoreFullLists(benchmark::State& state) {
    const KernelHooks savedHooks = GameHooks;
    if (GameHooks.freeCollision == nullptr) GameHooks.freeCollision = &CollisionFree;
    AL_GardenSelector = 0;
    crt::srand(5);
    AL_NewGarden();
    ALW_ClearAll();
    AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
    GardenRecord* g = AL_GetCurrentGarden();
    struct List {
        int32_t category;
        GardenItemEntry* entries;
        int32_t count;
    };
    const List lists[4] = {{kAlwAnimal, g->animals, kGardenAnimalEntries},
                           {kAlwFruit, g->fruit, kGardenFruitEntries},
                           {kAlwSeed, g->seeds, kGardenSeedEntries},
                           {kAlwHat, g->hats, kGardenHatEntries}};
    for (const List& l : lists) {
        for (int32_t i = 0; i < l.count; ++i) {
            GardenItemEntry& e = l.entries[i];
            e = GardenItemEntry{int16_t(i % 7), 1, 4, 0, float(i), 1.0f, float(-i)};
        }
    }
    AL_RestoreGardenObjects();
    int held = 0;
    for (int32_t category : {kAlwAnimal, kAlwFruit, kAlwSeed, kAlwHat}) {
        for (int32_t i = 0; i < ALW_Capacity(category); i += 4) {
            if (ALW_Entry* e = ALW_EntryAt(category, i); e != nullptr && e->task != nullptr) {
                e->task->objectWork->flags |= kAlCarried;
                ++held;
            }
        }
    }
    const int live = ALW_Count(kAlwAnimal) + ALW_Count(kAlwFruit) + ALW_Count(kAlwSeed) + ALW_Count(kAlwHat);
    if (live != 86 || ALW_Count(kAlwPlot) != 7) state.SkipWithError("the lists are not full");
    std::vector<uint8_t> copy(kGardenSaveSize);
    SideTimer store, plain;
    for (auto _ : state) {
        // A fruit lying free is counted out after nine stores: keep it in.
        for (GardenItemEntry& e : g->fruit) e.storeCount = 0;
        const auto t0 = SideTimer::Clock::now();
        AL_StoreGardenData();
        store.Add(t0, SideTimer::Clock::now());
        const auto c0 = SideTimer::Clock::now();
        std::memcpy(copy.data(), g, kGardenSaveSize);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        plain.Add(c0, SideTimer::Clock::now());
    }
    SetSideCounters(state, "store_us", "copy_us", "store_per_copy", store, plain,
                    static_cast<double>(state.iterations()), 1e6);
    state.counters["held"] = held;
    FreeAllTasks();
    ALW_ClearAll();
    AL_CurrentArea = AL_NextArea = kAreaNone;
    GameHooks = savedHooks;
}
BENCHMARK(BM_GardenStoreFullLists)->Unit(benchmark::kMicrosecond);

}  // namespace
