// The watching behaviour beside the idle one (timed in the same run):
//   BM_EightWatchingBesideEightIdle  sixteen creatures of the sample garden
//                             with toys on generated land in the neutral
//                             garden: eight stand inside a TV's field (kind
//                             201, radius 25.5) and watch it, eight stand far
//                             from it in the idle behaviour's waiting step.
//                             After one logic step and collision pass (so
//                             that the watchers' hits hold the field), each
//                             iteration runs the behaviour queue of every
//                             creature once (reaction checks, the intention
//                             countdowns and the current behaviour: for a
//                             watcher the hit query by kind, now and then a
//                             new pose). watch_ns and idle_ns are one
//                             creature's queue step on each side; watching
//                             and idle count the creatures still in their
//                             behaviour at the end (8 each when nothing
//                             changed them); blocks_made is the number of game
//                             blocks allocated over the timed loop (0: no
//                             allocation).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/side_timer.h"
#include "land_patch.h"
#include "platform/crt.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_toy_interest/al_toy_interest.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "tools/fixture/sample_garden_toys_save.h"

namespace {

constexpr int kToyIntBenchSide = 8;

void ToyIntBenchStep() {
    for (int32_t level = 1; level <= 5; ++level) ExecTaskLevel(level);
}

int ToyIntBenchIn(const std::vector<Task*>& creatures, PomuBehaviorFn behavior) {
    int n = 0;
    for (Task* t : creatures) n += AL_CurrentBehavior(t) == behavior;
    return n;
}

void BM_EightWatchingBesideEightIdle(benchmark::State& state) {
    benchland::Scene scene(1, 500, 4.0f);  // x 0..40, z -50..50
    scene.Start();
    const fixture::GardenSaveFixture record = fixture::SampleGardenToysRecord();
    std::memcpy(AL_GardenBuffer(0), record.data.data(), kGardenSaveSize);
    AL_GardenSelector = 0;
    AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
    crt::srand(7);
    ALW_CreateControl();
    // The record's creatures twice over: watchers by the field at z -35,
    // idle ones at z +35.
    std::vector<Task*> watchers, idle;
    for (int i = 0; i < 2 * kToyIntBenchSide; ++i) {
        PomuData* d = &AL_GetCurrentGarden()->slots[i % fixture::kToysCreatures].data;
        const bool watcher = i < kToyIntBenchSide;
        const VxVector at{8.0f + float(i % 4) * 8.0f, 3.0f, (watcher ? -40.0f : 30.0f) + float((i / 4) % 2) * 10.0f};
        if (Task* t = CreatePomu(d, 1, nullptr, &at, i * 8192)) (watcher ? watchers : idle).push_back(t);
    }
    const VxVector screen{20.0f, 1.5f, -35.0f};
    AL_CreateField(kFieldTelevision, &screen, 25.5f, 0);
    ToyIntBenchStep();  // the creatures' first execs finish their set-up
    CollisionPass();
    SweepDeferredFree(0);
    for (Task* t : watchers) AL_SetBehavior(t, AL_BehaviorWatchTv, -1);
    for (Task* t : idle) {
        AL_SetBehavior(t, AL_BehaviorIdle, -1);
        AL_RunBehavior(t);
        PomuWorkOf(t)->behavior.timer = 1 << 30;  // it waits and never asks for a decision
    }
    ToyIntBenchStep();
    CollisionPass();
    SweepDeferredFree(0);
    if (int(watchers.size()) != kToyIntBenchSide || int(idle.size()) != kToyIntBenchSide)
        state.SkipWithError("the creatures were not all made");
    const size_t blocksBefore = GameBlocksHeld();
    SideTimer watch, wait;
    for (auto _ : state) {
        TimeBothSides(
            watch, wait,
            [&] {
                for (Task* t : watchers) AL_RunBehavior(t);
            },
            [&] {
                for (Task* t : idle) AL_RunBehavior(t);
            });
    }
    const double n = static_cast<double>(state.iterations()) * kToyIntBenchSide;
    state.counters["watch_ns"] = watch.total * 1e9 / n;
    state.counters["idle_ns"] = wait.total * 1e9 / n;
    state.counters["watch_best_ns"] = watch.best * 1e9 / kToyIntBenchSide;
    state.counters["idle_best_ns"] = wait.best * 1e9 / kToyIntBenchSide;
    state.counters["watching"] = ToyIntBenchIn(watchers, AL_BehaviorWatchTv);
    state.counters["idle"] = ToyIntBenchIn(idle, AL_BehaviorIdle);
    state.counters["blocks_made"] = double(GameBlocksHeld()) - double(blocksBefore);
    scene.Stop();
    AL_CurrentArea = AL_NextArea = kAreaNone;
}
BENCHMARK(BM_EightWatchingBesideEightIdle)->Unit(benchmark::kMicrosecond);

}  // namespace
