// A garden logic step with 8 creatures and every toy, beside the same garden
// with the creatures' behaviour queues switched off (timed in the same run):
//   BM_GardenStepEightCreaturesAllToys  the eight creatures of the sample
//                             garden with toys (their drives, knowledge,
//                             liking and fear as the fixture writes them) and
//                             the TV, radio, ball, box and rocking horse on
//                             generated land in the neutral garden, with the
//                             registry's control. step_us is one logic step of
//                             the control, the creatures and the toys
//                             (behaviour queues with their reaction checks,
//                             decisions, sight lists and fields, motion,
//                             movement, ground step, the toys' state steps
//                             and collision registration; the collision pass
//                             apart); queues_off_us the same step with
//                             creature flag 0x10 cleared on every creature,
//                             so that the toys and the bodies still step.
//                             toys is the number of toy tasks registered.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/side_timer.h"
#include "land_patch.h"
#include "platform/crt.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_toy/al_ball.h"
#include "src/pomu/al_toy/al_box.h"
#include "src/pomu/al_toy/al_horse.h"
#include "src/pomu/al_toy/al_radicase.h"
#include "src/pomu/al_toy/al_tv.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "tools/fixture/sample_garden_toys_save.h"

namespace {

void ToysBenchStep() {
    for (int32_t level = 1; level <= 5; ++level) ExecTaskLevel(level);
}

void ToysBenchQueues(const std::vector<Task*>& creatures, bool on) {
    for (Task* t : creatures) {
        PomuWork* w = PomuWorkOf(t);
        if (w == nullptr) continue;
        if (on) w->flags |= kPomuFlagBehaviorOn;
        else w->flags &= ~kPomuFlagBehaviorOn;
    }
}

void BM_GardenStepEightCreaturesAllToys(benchmark::State& state) {
    benchland::Scene scene(1, 500, 4.0f);  // x 0..40, z -50..50
    scene.Start();
    // The sample record as the current garden: the creatures live in its slots.
    const fixture::GardenSaveFixture record = fixture::SampleGardenToysRecord();
    std::memcpy(AL_GardenBuffer(0), record.data.data(), kGardenSaveSize);
    AL_GardenSelector = 0;
    AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
    crt::srand(7);
    ALW_CreateControl();
    std::vector<Task*> creatures;
    for (int i = 0; i < fixture::kToysCreatures; ++i) {
        PomuData* d = &AL_GetCurrentGarden()->slots[i].data;
        const VxVector at{4.0f + float(i % 4) * 10.0f, 3.0f, -30.0f + float(i / 4) * 20.0f};
        if (Task* t = CreatePomu(d, 0, nullptr, &at, i * 8192)) creatures.push_back(t);
    }
    // The toys among them: the TV and the radio at the ends, the ball in the
    // middle, the box and the horse at the sides.
    const VxVector tv{20.0f, 1.5f, -45.0f}, radio{20.0f, 1.5f, 45.0f}, ball{20.0f, 3.0f, 0.0f};
    const VxVector box{2.0f, 0.0f, 10.0f}, horse{38.0f, 0.0f, 10.0f};
    ALO_CreateTV(&tv);
    ALO_CreateRadicase(&radio);
    ALO_CreateBall(&ball, nullptr);
    ALO_CreateBox(&box);
    ALO_CreateHorse(&horse);
    ToysBenchStep();  // the first execs finish the toys' set-up
    CollisionPass();
    SweepDeferredFree(0);
    const int toys = ALW_Count(kAlwToy);
    if (int(creatures.size()) != fixture::kToysCreatures) state.SkipWithError("the creatures were not all made");
    // Each side runs two steps an iteration: the registry's control does its
    // work by frame parity, so each side sees both parities.
    SideTimer on, off;
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            const auto t0 = SideTimer::Clock::now();
            ToysBenchStep();
            on.Add(t0, SideTimer::Clock::now());
            CollisionPass();
            SweepDeferredFree(0);
        }
        ToysBenchQueues(creatures, false);
        for (int i = 0; i < 2; ++i) {
            const auto t1 = SideTimer::Clock::now();
            ToysBenchStep();
            off.Add(t1, SideTimer::Clock::now());
            CollisionPass();
            SweepDeferredFree(0);
        }
        ToysBenchQueues(creatures, true);
    }
    const double n = 2.0 * static_cast<double>(state.iterations());
    state.counters["step_us"] = on.total * 1e6 / n;
    state.counters["queues_off_us"] = off.total * 1e6 / n;
    state.counters["step_best_us"] = on.best * 1e6;
    state.counters["queues_off_best_us"] = off.best * 1e6;
    state.counters["toys"] = toys;
    scene.Stop();
    AL_CurrentArea = AL_NextArea = kAreaNone;
}
BENCHMARK(BM_GardenStepEightCreaturesAllToys)->Unit(benchmark::kMicrosecond);

}  // namespace
