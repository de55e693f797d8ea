// A creature's periodic parameter update, beside a plain copy of its record
// (timed in the same run):
//   BM_ParameterUpdate   32 creatures, each update runs every clock's step
//                        (ageing, moods, drives, conditions, memories: all the
//                        clocks are set to fire). update_us is one creature's
//                        update; copy_record_us copies one 1,244-byte record.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/side_timer.h"
#include "platform/crt.h"
#include "src/pomu/al_param.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/kernel/task.h"

namespace {

struct Creature {
    Task task{};
    std::unique_ptr<PomuWork> work = std::make_unique<PomuWork>();
    PomuData data{};
};

void ArmClocks(PomuData& d) {
    d.ageingCounter = 120;
    const uint16_t mood = 7, condition = 80, drive = 10;
    std::memcpy(d.emotion.head + 2, &mood, 2);
    std::memcpy(d.emotion.head + 4, &condition, 2);
    std::memcpy(d.emotion.head + 6, &drive, 2);
    d.memoryCounter = 10;
}

void BM_ParameterUpdate(benchmark::State& state) {
    constexpr int kCreatures = 32;
    AL_CurrentArea = kAreaHeroGarden;
    crt::srand(5);
    std::vector<std::unique_ptr<Creature>> creatures;
    for (int i = 0; i < kCreatures; ++i) {
        auto c = std::make_unique<Creature>();
        c->task.objectWork = &c->work->object;
        c->work->data = &c->data;
        c->work->flags = kPomuFlagParamUpdate;
        c->data.kind = static_cast<uint8_t>(i % 2 == 0 ? kPomuKindChild : 5 + i % 15);
        c->data.life = 5000;
        c->data.lowestLife = 5000;
        for (int k = 0; k < 13; ++k) c->data.emotion.personality[k] = static_cast<int8_t>((i * 7 + k * 13) % 201 - 100);
        for (int k = 0; k < 8; ++k) c->data.emotion.moods[k] = 150;
        for (int k = 0; k < 11; ++k) c->data.emotion.drives[k] = static_cast<uint16_t>(900 * k);
        creatures.push_back(std::move(c));
    }
    PomuData copy{};
    SideTimer update, reference;
    int next = 0;
    for (auto _ : state) {
        Creature& c = *creatures[next];
        next = (next + 1) % kCreatures;
        ArmClocks(c.data);
        const auto t0 = SideTimer::Clock::now();
        AL_ParameterUpdate(&c.task);
        update.Add(t0, SideTimer::Clock::now());
        benchmark::DoNotOptimize(c.data);
        const auto c0 = SideTimer::Clock::now();
        std::memcpy(&copy, &c.data, sizeof copy);
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
        reference.Add(c0, SideTimer::Clock::now());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["update_us"] = update.total * 1e6 / n;
    state.counters["copy_record_us"] = reference.total * 1e6 / n;
    state.counters["update_best_us"] = update.best * 1e6;
    state.counters["copy_best_us"] = reference.best * 1e6;
    AL_CurrentArea = kAreaNone;
}
BENCHMARK(BM_ParameterUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
