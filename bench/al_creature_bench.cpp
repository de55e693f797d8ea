// The garden creatures' logic step, beside a pass over as many empty tasks
// (timed in the same run):
//   BM_CreatureLogicStep   32 creatures made by CreatePomu in the neutral
//                          garden, each frame their exec (behaviour queue with
//                          its decisions, motion, movement, ground step,
//                          collision registration). step_us is one frame of
//                          all 32; empty_pass_us one pass over 32 tasks that
//                          do nothing.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/side_timer.h"
#include "platform/crt.h"
#include "src/memory.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/task.h"

namespace {

constexpr int kCreatures = 32;

void BM_CreatureLogicStep(benchmark::State& state) {
    InstallAllocatorTable();
    FreeAllTasks();
    AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
    crt::srand(77);
    ALW_ClearAll();
    ALW_GardenRunning = 1;
    for (int i = 0; i < kCreatures; ++i) {
        const VxVector at{float(i % 8) * 12.0f, 0.0f, float(i / 8) * 12.0f};
        CreatePomu(nullptr, 0, nullptr, &at, i * 0x800);
    }
    for (int i = 0; i < kCreatures; ++i) CreateTask(3, EmptyFunction, "empty");
    SideTimer step, reference;
    for (auto _ : state) {
        const auto t0 = SideTimer::Clock::now();
        ExecTaskLevel(2);
        step.Add(t0, SideTimer::Clock::now());
        const auto r0 = SideTimer::Clock::now();
        ExecTaskLevel(3);
        reference.Add(r0, SideTimer::Clock::now());
        benchmark::ClobberMemory();
        SweepDeferredFree(0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["step_us"] = step.total * 1e6 / n;
    state.counters["empty_pass_us"] = reference.total * 1e6 / n;
    state.counters["step_best_us"] = step.best * 1e6;
    state.counters["empty_best_us"] = reference.best * 1e6;
    state.counters["creatures"] = ALW_Count(kAlwPomu);
    FreeAllTasks();
    ALW_GardenRunning = 0;
    AL_CurrentArea = AL_NextArea = kAreaNone;
}
BENCHMARK(BM_CreatureLogicStep)->Unit(benchmark::kMicrosecond);

}  // namespace
