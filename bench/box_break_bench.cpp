// Breaking boxes.
//   BM_TwelveBoxesBroken  12 wooden boxes broken in one frame, then 100 logic
//                         steps (headless: execs, effects and the collision
//                         pass): the smoke, the flying debris of 24 pieces a
//                         box; µs per step (mean, p50, p99), game blocks
//                         allocated over the 100 steps and the most pieces in
//                         flight, beside none_step_us and none_blocks: the same
//                         12 boxes left whole through the same 100 steps,
//                         timed in the same run
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/crash3d.h"
#include "src/object/o_carry.h"
#include "src/object/o_container.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/player/score.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBoxes = 12;
constexpr int kSteps = 100;

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

struct Run {
    double meanUs = 0, p50 = 0, p99 = 0, blocks = 0, pieces = 0;
};

// 12 boxes in a ring round the player; broken (the breaking state entered,
// as an attack leaves it) or left whole; then the 100 steps.
Run RunBoxes(bool broken) {
    FreeAllTasks();
    SweepDeferredFree(1);
    InitPlayerCommon();
    CollisionResetAll();
    ResetStackedObjects();
    ResetStageCounters();
    StageEnded = 0;
    crt::srand(1);
    Run run;
    if (LoadTestCharacter(0, 0, "TestPlayer") == nullptr) return run;
    PlayerObjectWorks[0]->pos = {0, 0, 0};
    CreateParticleCoreTask();
    ExecTaskLevel(1);
    std::vector<Task*> boxes;
    for (int i = 0; i < kBoxes; ++i) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, ObjectContWood, "CONTWOOD");
        t->objectWork->pos = {static_cast<float>(i % 4) * 25.0f - 37.5f, 0.0f,
                              static_cast<float>(i / 4) * 25.0f - 25.0f};
        boxes.push_back(t);
    }
    ExecTaskLevel(2);  // the loads
    ExecTaskLevel(2);  // a first frame whole
    CollisionPass();
    if (broken)
        for (Task* t : boxes) {
            t->objectWork->nextAction = kContainerBreaking;
            t->objectWork->spare = 0;
        }
    std::vector<double> us;
    us.reserve(kSteps);
    size_t allocated = 0;
    int most = 0;
    for (int step = 0; step < kSteps; ++step) {
        // Frees are queued until the sweep: what the blocks held grows by
        // before it is exactly what the step allocated.
        const size_t before = GameBlocksHeld();
        const auto a = Clock::now();
        ExecTaskLevel(2);
        ExecTaskLevel(3);
        CollisionPass();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - a).count());
        allocated += GameBlocksHeld() - before;
        most = std::max(most, GetCrashDebrisCount());
        SweepDeferredFree(0);
    }
    double total = 0;
    for (double u : us) total += u;
    run.meanUs = total / kSteps;
    run.p50 = Percentile(us, 0.5);
    run.p99 = Percentile(us, 0.99);
    run.blocks = static_cast<double>(allocated);
    run.pieces = most;
    FreeAllTasks();
    for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
    FreePlayerCommon();
    SweepDeferredFree(1);
    return run;
}

void BM_TwelveBoxesBroken(benchmark::State& state) {
    InstallAllocatorTable();
    Run broken, none;
    for (auto _ : state) {
        broken = RunBoxes(true);
        none = RunBoxes(false);
    }
    state.counters["step_us"] = broken.meanUs;
    state.counters["step_us_p50"] = broken.p50;
    state.counters["step_us_p99"] = broken.p99;
    state.counters["blocks_100_steps"] = broken.blocks;
    state.counters["pieces_most"] = broken.pieces;
    state.counters["none_step_us"] = none.meanUs;
    state.counters["none_blocks"] = none.blocks;
}
BENCHMARK(BM_TwelveBoxesBroken)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
