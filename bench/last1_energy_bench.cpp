// The first final boss's energy balls: one step of a manager with 8 orbiting
// balls (rotation, radial steering toward the player's distance, height and
// size, the fade tests, the contact test, the hum), in microseconds per step.
// The reference, in the same run, is one step of 8 plain tasks that do
// nothing under a parent task: the task walk's own cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "src/boss/last1/last1_body.h"
#include "src/boss/last1/last1_draw.h"
#include "src/boss/last1/last1_energy.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"

namespace {

constexpr int kEnergyBenchBalls = 8;
// Within 50 steps a ball turns less than a quarter of the way to its aim
// behind the boss and its radius grows by less than 90 toward the player's
// 320: none fades or touches.
constexpr int kEnergyBenchRestart = 50;

struct EnergyBenchScene {
    Task* player = nullptr;
    Task* parent = nullptr;
    Task* manager = nullptr;
    VxVector mouth = {0.0f, 40.0f, -20.0f};
};

// Puts every ball back on its orbit, 120 from the centre, spread round it.
void EnergyBenchPlace(EnergyBenchScene& s) {
    if (s.manager == nullptr || s.manager->child == nullptr) return;
    Task* t = s.manager->child;
    int i = 0;
    do {
        const float a = float(i) * 0.2f;
        t->objectWork->pos = {120.0f * std::sin(a), 47.0f, 120.0f * std::cos(a)};
        t->objectWork->action = kBL1BallOrbiting;
        t->objectWork->flags = 0;
        BL1EnergyBall* b = BL1EnergyBallOf(t);
        b->angularStep = 90;
        b->orbitFactor = 1.75f;
        b->fade = 1.0f;
        ++i;
        t = t->next;
    } while (t != nullptr && t != s.manager->child);
}

EnergyBenchScene MakeEnergyBenchScene(bool balls) {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    WorldFreeze = 0;
    BL1RebuffFlag = 0;
    for (VxVector& p : BL1NodePoints) p = {0.0f, 40.0f, 0.0f};
    // The aim behind the boss and the player far round the ring: no ball
    // fades or touches within a restart.
    BL1NodePoints[1] = {0.0f, 40.0f, -300.0f};
    EnergyBenchScene s;
    s.player = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, EmptyFunction, "player");
    if (s.player == nullptr) return s;
    s.player->objectWork->pos = {0.0f, 10.0f, -320.0f};
    PlayerTasks[0] = s.player;
    PlayerObjectWorks[0] = s.player->objectWork;
    s.parent = CreateTask(2, EmptyFunction, "boss");
    if (s.parent == nullptr) return s;
    if (balls) {
        const BL1EnergyParams p = {8, -1, 2, &s.mouth, &BL1NodePoints[1], 2.0f, 0.0f, 8.0f, 17.0f};
        s.manager = CreateBL1EnergyManager(s.parent, &p, nullptr);
        if (s.manager == nullptr) return s;
        for (int i = 0; i < kEnergyBenchBalls; ++i) CreateBL1EnergyBall(s.manager, 1);
        EnergyBenchPlace(s);
    } else {
        s.manager = CreateChildTask(kTaskWorkObject, EmptyFunction, s.parent);
        for (int i = 0; s.manager != nullptr && i < kEnergyBenchBalls; ++i)
            CreateChildTask(kTaskWorkObject, EmptyFunction, s.manager);
    }
    return s;
}

void EndEnergyBenchScene() {
    PlayerTasks[0] = nullptr;
    PlayerObjectWorks[0] = nullptr;
    FreeAllTasks();
    SweepDeferredFree(1);
}

void BM_EightOrbitingBalls(benchmark::State& state) {
    EnergyBenchScene s = MakeEnergyBenchScene(true);
    if (s.manager == nullptr || BL1EnergyLiveBalls(s.manager) != kEnergyBenchBalls) {
        state.SkipWithError("the manager or its balls could not be made");
        EndEnergyBenchScene();
        return;
    }
    int n = 0;
    for (auto _ : state) {
        ExecTaskLevel(2);
        if (++n == kEnergyBenchRestart) {
            n = 0;
            EnergyBenchPlace(s);
        }
    }
    if (BL1EnergyLiveBalls(s.manager) != kEnergyBenchBalls || BL1RebuffFlag != 0) {
        state.SkipWithError("a ball ended or touched the player during the run");
        EndEnergyBenchScene();
        return;
    }
    state.SetLabel("us per step with " + std::to_string(kEnergyBenchBalls) + " orbiting balls");
    EndEnergyBenchScene();
}

void BM_EightPlainTasks(benchmark::State& state) {
    EnergyBenchScene s = MakeEnergyBenchScene(false);
    if (s.manager == nullptr) {
        state.SkipWithError("the tasks could not be made");
        EndEnergyBenchScene();
        return;
    }
    for (auto _ : state) ExecTaskLevel(2);
    state.SetLabel("us per step with 8 plain tasks (reference)");
    EndEnergyBenchScene();
}

}  // namespace

BENCHMARK(BM_EightOrbitingBalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EightPlainTasks)->Unit(benchmark::kMicrosecond);
