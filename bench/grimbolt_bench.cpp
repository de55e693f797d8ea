// The logic step (µs) of the first complete characters, the scientist and the
// hero, over a 600-step scripted demo on generated land: the character's exec
// (ground contact, action state machine, physics, motion, shapes), beside the
// same run's collision pass and land-cache update; mean and 99th percentile
// of the steps. The input runs back and forth, jumps
// every 120 steps and presses the action button every 90.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/flat_land.h"
#include "src/land/c_colli.h"
#include "src/figure/grimbolt/grimbolt.h"
#include "src/figure/vantu/vantu.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/kernel/task.h"

namespace {

void DemoSteps(benchmark::State& state, Task* (*load)(int32_t)) {
    benchland::FlatLand land(60, 10.0f);  // 7,200 triangles over 600 x 600
    PlayerInputEnabled = 1;
    PlayerControlEnabled[0] = 1;
    std::vector<double> execs, passes, caches;
    for (auto _ : state) {
        Task* task = load(0);
        if (task == nullptr) {
            state.SkipWithError("no character");
            break;
        }
        task->objectWork->flags = 0x0001;
        UpdateLandPolygonCache();
        execs.clear();
        passes.clear();
        caches.clear();
        double total = 0;
        for (int step = 0; step < 600; ++step) {
            AnalogInput[0] = {((step / 60) % 2) * 0x8000, 1.0f};  // back and forth
            const bool jump = step % 120 == 30, action = step % 90 == 45;
            ControlRecords[0].pressed = jump ? input_bits::kA : (action ? input_bits::kB : 0u);
            ControlRecords[0].held = ControlRecords[0].pressed;
            ActionButtons[0].aPressed = jump ? 1 : 0;
            ActionButtons[0].actionPressed = action ? 1 : 0;
            const auto t0 = std::chrono::steady_clock::now();
            LandCollectNear(task->objectWork->pos.x, task->objectWork->pos.y, task->objectWork->pos.z, 200.0f);
            task->exec(task);
            const auto t1 = std::chrono::steady_clock::now();
            CollisionPass();
            const auto t2 = std::chrono::steady_clock::now();
            UpdateLandPolygonCache();
            const auto t3 = std::chrono::steady_clock::now();
            execs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            passes.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
            caches.push_back(std::chrono::duration<double, std::micro>(t3 - t2).count());
            total += std::chrono::duration<double>(t3 - t0).count();
        }
        state.SetIterationTime(total);
        state.counters["character_x"] = task->objectWork->pos.x;
        // Only the character goes between runs: the land manager's task keeps
        // the near lists the moves read (its next load replaces the window).
        FreeTask(task);
        SweepDeferredFree(1);
    }
    const benchland::Percentiles e = benchland::MeanAndP99(execs), p = benchland::MeanAndP99(passes),
                                 c = benchland::MeanAndP99(caches);
    state.counters["exec_mean_us"] = e.mean;
    state.counters["exec_p99_us"] = e.p99;
    state.counters["collision_mean_us"] = p.mean;
    state.counters["collision_p99_us"] = p.p99;
    state.counters["land_cache_mean_us"] = c.mean;
    state.counters["land_cache_p99_us"] = c.p99;
    AnalogInput[0] = {};
    ControlRecords[0] = ControlRecord{};
    ActionButtons[0] = ActionButtonBytes{};
    PlayerControlEnabled[0] = 0;
}
void BM_ScientistDemoStep(benchmark::State& state) { DemoSteps(state, &LoadGrimbolt); }
void BM_HeroDemoStep(benchmark::State& state) { DemoSteps(state, &LoadVantu); }
BENCHMARK(BM_ScientistDemoStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HeroDemoStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
