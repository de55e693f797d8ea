// Stage 6's swarm: time of one exec of a 256-flyer swarm (each flyer's wings,
// approach test, steering, move, target and attitude), beside 256 bare
// steering steps of the same flyers, the part the exec shares with other
// stages' flocks.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/crt.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/set.h"
#include "src/stg06/swarm.h"

namespace {

constexpr int32_t kBenchFlyers = 256;

// A loaded swarm of 256 flyers in a 200 x 60 x 200 box that never unloads.
struct BenchSwarm {
    SetObjectSlot slot{};
    Task* task = nullptr;
    BenchSwarm() {
        InstallAllocatorTable();
        crt::srand(1);
        TimeStopMask = 0;
        slot.flags = kSetSlotActive | kSetSlotLoaded | kSetSlotKeepLoaded;
        task = CreateTaskWithWorks(kTaskWorkObject, 2, SwarmLoad, "KAZANI");
        task->objectWork->ang.x = kBenchFlyers - 1;
        task->objectWork->scale = {200.0f, 60.0f, 200.0f};
        task->setEntry = &slot;
        SwarmLoad(task);
    }
    ~BenchSwarm() {
        FreeTask(task);
        SweepDeferredFree(1);
    }
};

void BM_SwarmExec256(benchmark::State& state) {
    BenchSwarm swarm;
    if (SwarmWorkOf(swarm.task) == nullptr || SwarmWorkOf(swarm.task)->count != kBenchFlyers)
        return state.SkipWithError("the swarm did not load");
    for (auto _ : state) SwarmExec(swarm.task);
    state.counters["per_flyer"] = benchmark::Counter(
        double(kBenchFlyers), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SwarmExec256)->Unit(benchmark::kMicrosecond);

void BM_BareSteering256(benchmark::State& state) {
    BenchSwarm swarm;
    SwarmWork* w = SwarmWorkOf(swarm.task);
    if (w == nullptr || w->count != kBenchFlyers) return state.SkipWithError("the swarm did not load");
    // A copy of the loaded flyers, steered again and again (the pushes pile
    // up in the velocities, which costs the steering nothing).
    std::vector<SwarmFlyer> flyers(w->flyers, w->flyers + kBenchFlyers);
    for (auto _ : state) {
        for (SwarmFlyer& f : flyers) SteerTowardTarget(&f);
        benchmark::DoNotOptimize(flyers.data());
    }
    state.counters["per_flyer"] = benchmark::Counter(
        double(kBenchFlyers), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareSteering256)->Unit(benchmark::kMicrosecond);

}  // namespace
