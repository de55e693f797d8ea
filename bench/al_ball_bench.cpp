// The ball toy's step, beside one MoveIntegrate of a plain moving object
// (timed in the same run):
//   BM_BallStepRollingOnLand  the ball rolling over generated land in the
//                             neutral garden: push test, water test,
//                             integration, the land query, landing and wall
//                             step, the roll axis and angle and the turn of
//                             its orientation matrix, the flags and the
//                             collision registration. ball_ns is one ball
//                             step, integrate_ns one MoveIntegrate, ratio
//                             the two; land_step_ns the land query,
//                             landing and wall step alone (MoveCheckLand of
//                             a plain object at the same place), the most of
//                             the ball's step; rolled is 1 when the ball
//                             rolled on the ground (its roll angle was not 0).
#include <benchmark/benchmark.h>

#include "bench/side_timer.h"
#include "land_patch.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/pomu/al_toy/al_ball.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"

namespace {

constexpr int kBallSteps = 64;  // steps timed together, between resets

void BM_BallStepRollingOnLand(benchmark::State& state) {
    benchland::Scene scene(1, 500, 4.0f);  // x 0..40, z -50..50
    scene.Start();
    AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
    ALW_ClearAll();
    const VxVector start{5.0f, 2.0f, 0.0f};
    const VxVector roll{0.3f, 0.0f, 0.05f};
    Task* ball = ALO_CreateBall(&start, &roll);
    Task* plain = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "bench");
    if (ball == nullptr || plain == nullptr || CreateMoveWork(plain) == nullptr) {
        state.SkipWithError("no ball");
        scene.Stop();
        return;
    }
    ball->exec(ball);  // the first exec
    // Settle it on the ground before timing.
    for (int i = 0; i < 60; ++i) ball->exec(ball);
    bool rolled = false;
    SideTimer ours, theirs, land;
    for (auto _ : state) {
        ball->objectWork->pos = start;
        GetMoveWork(ball)->velocity = roll;
        ball->objectWork->action = kBallRolling;
        plain->objectWork->pos = start;
        GetMoveWork(plain)->velocity = roll;
        TimeBothSides(
            ours, theirs,
            [&] {
                for (int i = 0; i < kBallSteps; ++i) AL_BallExec(ball);
            },
            [&] {
                for (int i = 0; i < kBallSteps; ++i) MoveIntegrate(plain);
            });
        // A second reference: the land step alone, as the ball runs it.
        plain->objectWork->pos = start;
        const auto t0 = SideTimer::Clock::now();
        for (int i = 0; i < kBallSteps; ++i) MoveCheckLand(plain);
        land.Add(t0, SideTimer::Clock::now());
        rolled = rolled || AL_BallRollOf(ball)->rollAngle != 0;
        benchmark::DoNotOptimize(ball->objectWork->pos);
        benchmark::DoNotOptimize(plain->objectWork->pos);
        CollisionResetAll();
    }
    const double runs = double(state.iterations()) * kBallSteps;
    SetSideCounters(state, "ball_ns", "integrate_ns", "ratio", ours, theirs, runs > 0 ? runs : 1.0, 1e9);
    state.counters["land_step_ns"] = land.total / (runs > 0 ? runs : 1.0) * 1e9;
    state.counters["rolled"] = rolled ? 1 : 0;
    FreeAllTasks();
    SweepDeferredFree(1);
    ALW_ClearAll();
    scene.Stop();
    AL_CurrentArea = AL_NextArea = kAreaNone;
}
BENCHMARK(BM_BallStepRollingOnLand)->Unit(benchmark::kMicrosecond);

}  // namespace
