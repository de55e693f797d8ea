// A garden logic step with 8 hungry creatures and 40 fruit, beside the same
// step with the creatures' behaviour queues switched off (timed in the same
// run):
//   BM_GardenStepEightCreaturesFortyFruit  8 creatures (hunger 9,000) and 40
//                             fruit on generated land in the neutral garden,
//                             with the registry's control. step_us is one
//                             logic step of the control, the creatures and
//                             the fruit (behaviour queues with their reaction
//                             checks, decisions and sight lists, motion,
//                             movement, ground step, the items' state steps
//                             and collision registration); queues_off_us the
//                             same step with creature flag 0x10 cleared on
//                             every creature. fruit is the number of fruit
//                             tasks made.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/side_timer.h"
#include "land_patch.h"
#include "platform/crt.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_items.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"

namespace {

constexpr int kStepCreatures = 8;
constexpr int kStepFruit = 40;
constexpr int32_t kStepCreatureLevel = 2;
constexpr int32_t kStepItemLevel = 4;

void StepGarden() {
    ExecTaskLevel(1);
    ExecTaskLevel(kStepCreatureLevel);
    ExecTaskLevel(kStepItemLevel);
}

void SetQueues(const std::vector<Task*>& creatures, bool on) {
    for (Task* t : creatures) {
        PomuWork* w = PomuWorkOf(t);
        if (w == nullptr) continue;
        if (on) w->flags |= kPomuFlagBehaviorOn;
        else w->flags &= ~kPomuFlagBehaviorOn;
    }
}

void BM_GardenStepEightCreaturesFortyFruit(benchmark::State& state) {
    benchland::Scene scene(1, 500, 4.0f);  // x 0..40, z -50..50
    scene.Start();
    std::memset(GardenSaveData, 0, sizeof GardenSaveData);
    AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
    crt::srand(7);
    ALW_CreateControl();
    std::vector<PomuData> records(kStepCreatures);  // blank: each becomes a child
    std::vector<Task*> creatures;
    for (int i = 0; i < kStepCreatures; ++i) {
        const VxVector at{4.0f + float(i % 4) * 10.0f, 3.0f, -30.0f + float(i / 4) * 40.0f};
        if (Task* t = CreatePomu(&records[i], 0, nullptr, &at, i * 8192)) {
            creatures.push_back(t);
            if (PomuData* d = PomuDataOf(t)) d->emotion.drives[(312 - 308) / 2] = 9000;
        }
    }
    int fruit = 0;
    for (int i = 0; i < kStepFruit; ++i) {
        const VxVector at{1.0f + float(i % 10) * 4.0f, 3.0f, -45.0f + float(i / 10) * 25.0f};
        if (ALO_CreateFruit(i % kFruitKinds, &at, i * 1638, nullptr, nullptr) != nullptr) ++fruit;
    }
    if (int(creatures.size()) != kStepCreatures) state.SkipWithError("the creatures were not all made");
    // Each side runs two steps an iteration: the registry's control does its
    // work by frame parity, so each side sees both parities.
    SideTimer on, off;
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            const auto t0 = SideTimer::Clock::now();
            StepGarden();
            on.Add(t0, SideTimer::Clock::now());
            CollisionPass();
            SweepDeferredFree(0);
        }
        SetQueues(creatures, false);
        for (int i = 0; i < 2; ++i) {
            const auto t1 = SideTimer::Clock::now();
            StepGarden();
            off.Add(t1, SideTimer::Clock::now());
            CollisionPass();
            SweepDeferredFree(0);
        }
        SetQueues(creatures, true);
    }
    const double n = 2.0 * static_cast<double>(state.iterations());
    state.counters["step_us"] = on.total * 1e6 / n;
    state.counters["queues_off_us"] = off.total * 1e6 / n;
    state.counters["step_best_us"] = on.best * 1e6;
    state.counters["queues_off_best_us"] = off.best * 1e6;
    state.counters["fruit"] = fruit;
    scene.Stop();
    AL_CurrentArea = AL_NextArea = kAreaNone;
}
BENCHMARK(BM_GardenStepEightCreaturesFortyFruit)->Unit(benchmark::kMicrosecond);

}  // namespace
