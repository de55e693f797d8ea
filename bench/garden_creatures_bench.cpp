// A garden logic step with a full creature category, beside empty tasks
// (timed in the same run):
//   BM_GardenCreatureStep32   32 creatures on generated land in the neutral
//                             garden, with the registry's control: each
//                             iteration is one logic step of the control and
//                             the creatures (behaviour queue with its periodic
//                             decisions and sight lists, motion, movement,
//                             ground step, collision registration).
//                             step_us is that step; empty_us the same number
//                             of tasks with an empty exec run by the same
//                             level walk.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/side_timer.h"
#include "land_patch.h"
#include "platform/crt.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/kernel/task.h"

namespace {

constexpr int kCreatures = 32;
constexpr int32_t kCreatureLevel = 2;  // the garden's creatures
constexpr int32_t kEmptyLevel = 3;     // the reference's tasks

void BM_GardenCreatureStep32(benchmark::State& state) {
    benchland::Scene scene(1, 500, 4.0f);  // x 0..40, z -50..50
    scene.Start();
    std::memset(GardenSaveData, 0, sizeof GardenSaveData);
    AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
    crt::srand(7);
    ALW_CreateControl();
    std::vector<PomuData> records(kCreatures);  // blank: each becomes a child
    int made = 0;
    for (int i = 0; i < kCreatures; ++i) {
        const VxVector at{2.0f + float(i % 8) * 5.0f, 3.0f, -40.0f + float(i / 8) * 20.0f};
        if (CreatePomu(&records[i], 0, nullptr, &at, i * 2048) != nullptr) ++made;
    }
    for (int i = 0; i < kCreatures; ++i) CreateTask(kEmptyLevel, EmptyFunction, "empty");
    if (made != kCreatures || ALW_Count(kAlwPomu) != kCreatures) state.SkipWithError("the creatures were not all made");
    SideTimer step, empty;
    for (auto _ : state) {
        const auto t0 = SideTimer::Clock::now();
        ExecTaskLevel(1);
        ExecTaskLevel(kCreatureLevel);
        step.Add(t0, SideTimer::Clock::now());
        const auto e0 = SideTimer::Clock::now();
        ExecTaskLevel(kEmptyLevel);
        empty.Add(e0, SideTimer::Clock::now());
        CollisionPass();
        SweepDeferredFree(0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["step_us"] = step.total * 1e6 / n;
    state.counters["empty_us"] = empty.total * 1e6 / n;
    state.counters["step_best_us"] = step.best * 1e6;
    state.counters["empty_best_us"] = empty.best * 1e6;
    scene.Stop();
    AL_CurrentArea = AL_NextArea = kAreaNone;
}
BENCHMARK(BM_GardenCreatureStep32)->Unit(benchmark::kMicrosecond);

}  // namespace
