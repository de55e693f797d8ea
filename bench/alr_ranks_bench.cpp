// The race's ranks: one ALR_UpdateRanks over eight racers (28 pairs of course
// progress, then the shown positions), in nanoseconds, beside std::stable_sort
// of the same eight progress values (the least a ranking must do).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/task.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_race/race_master.h"

namespace {

struct RanksBenchRacer {
    PomuWork work;
    Task task;
};

std::vector<float> RanksBenchProgress(int frame) {
    std::vector<float> p(kRaceSlots);
    crt::srand(uint32_t(frame));
    for (float& v : p) v = crt::Rand01() * 40.0f;
    return p;
}

void BM_UpdateRanks(benchmark::State& state) {
    auto racers = std::make_unique<RanksBenchRacer[]>(kRaceSlots);
    for (int s = 0; s < kRaceSlots; ++s) {
        std::memset(static_cast<void*>(&racers[s].work), 0, sizeof(PomuWork));
        std::memset(static_cast<void*>(&racers[s].task), 0, sizeof(Task));
        racers[s].task.objectWork = &racers[s].work.object;
        RacerTable[s] = RacerEntry{8, 0, 8, 0, &racers[s].task};
    }
    const std::vector<float> p = RanksBenchProgress(1);
    int frame = 0;
    for (auto _ : state) {
        // The progress moves a little each frame, as on a course.
        for (int s = 0; s < kRaceSlots; ++s)
            racers[s].work.courseProgress = p[size_t(s)] + float(frame & 63) * 0.01f * float(s);
        ALR_UpdateRanks();
        benchmark::DoNotOptimize(RacerTable[0].position);
        ++frame;
    }
    std::memset(RacerTable, 0, sizeof RacerTable);
}
BENCHMARK(BM_UpdateRanks);

void BM_StableSortEightFloats(benchmark::State& state) {
    const std::vector<float> p = RanksBenchProgress(1);
    std::vector<float> v(kRaceSlots);
    int frame = 0;
    for (auto _ : state) {
        for (int s = 0; s < kRaceSlots; ++s) v[size_t(s)] = p[size_t(s)] + float(frame & 63) * 0.01f * float(s);
        std::stable_sort(v.begin(), v.end(), [](float a, float b) { return a > b; });
        benchmark::DoNotOptimize(v.data());
        ++frame;
    }
}
BENCHMARK(BM_StableSortEightFloats);

}  // namespace
