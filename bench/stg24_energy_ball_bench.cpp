// Stage 24's energy balls: one logic step of 100 homing balls, each with its
// 12-point trail, its renewed hum and its collision, in microseconds per
// step. The reference, in the same run, is a step of 100 tasks whose exec is
// the empty function: what the kernel's walk alone costs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"
#include "src/stg24/o_reactor.h"

namespace {

constexpr int kBalls = 100;
// Balls start this far from player 0: inside its homing reach (500), far
// enough that none reaches it before the next reset.
constexpr float kStartDistance = 450.0f;
constexpr int kResetEvery = 150;

struct Scene {
    Task* player = nullptr;
    std::vector<Task*> balls;
};

VxVector StartPoint(int i) {
    const float a = float(i) * 0.37f;
    return {kStartDistance * std::cos(a), 20.0f * float(i % 5), kStartDistance * std::sin(a)};
}

void Restart(Scene& s) {
    for (int i = 0; i < int(s.balls.size()); ++i) {
        ObjectWork* o = s.balls[i]->objectWork;
        o->pos = StartPoint(i);
        o->scale = {0.0f, 0.0f, 0.0f};
        o->spare = 0;
    }
}

Scene MakeScene() {
    InstallAllocatorTable();
    FreeAllTasks();
    CollisionResetAll();
    crt::srand(3);
    Scene s;
    s.player = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "player");
    if (s.player == nullptr) return s;
    const CollisionShape body = {0, kShapeSphere, 0, 0, 0, {0.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0};
    CollisionInit(s.player, &body, 1, 0);
    PlayerTasks[0] = s.player;
    PlayerObjectWorks[0] = s.player->objectWork;
    const VxVector still = {0.0f, 0.0f, 0.0f};
    const VxVector centre = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < kBalls; ++i) {
        const VxVector at = StartPoint(i);
        if (Task* t = stg24::LaunchEnergyBallLeashed(&at, &still, &centre, 5000.0f)) s.balls.push_back(t);
    }
    return s;
}

void EndScene() {
    PlayerTasks[0] = nullptr;
    PlayerObjectWorks[0] = nullptr;
    FreeAllTasks();
    SweepDeferredFree(1);
}

void BM_EnergyBallsStep(benchmark::State& state) {
    Scene s = MakeScene();
    if (int(s.balls.size()) != kBalls) {
        state.SkipWithError("the balls could not be made");
        EndScene();
        return;
    }
    int n = 0;
    for (auto _ : state) {
        ExecTaskLevel(3);
        CollisionRegister(s.player);
        CollisionPass();
        if (++n == kResetEvery) {
            n = 0;
            Restart(s);
        }
    }
    state.SetLabel("us per step of " + std::to_string(kBalls) + " balls with trails");
    EndScene();
}

void BM_EmptyTasksStep(benchmark::State& state) {
    InstallAllocatorTable();
    FreeAllTasks();
    int made = 0;
    for (int i = 0; i < kBalls; ++i)
        if (CreateTaskWithWorks(kTaskWorkObject, 3, EmptyFunction, "empty") != nullptr) ++made;
    if (made != kBalls) {
        state.SkipWithError("the tasks could not be made");
        EndScene();
        return;
    }
    for (auto _ : state) ExecTaskLevel(3);
    state.SetLabel("us per step of " + std::to_string(kBalls) + " empty tasks (reference)");
    EndScene();
}

}  // namespace

BENCHMARK(BM_EnergyBallsStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyTasksStep)->Unit(benchmark::kMicrosecond);
