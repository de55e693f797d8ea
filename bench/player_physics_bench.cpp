// Player physics per logic step (µs): two test characters running over
// generated land for 600 steps (mean and 99th percentile of the steps), one
// body-against-wall test after a 10,000-unit teleport (its samples follow the
// move's length), and one collide-and-move on a dense land patch.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/flat_land.h"
#include "src/land/c_colli.h"
#include "src/land/c_colli_shape.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_move.h"
#include "src/player/playerload.h"
#include "src/figure/vantu/vantu.h"
#include "src/kernel/task.h"

namespace {

void BM_TwoTestCharactersPerStep(benchmark::State& state) {
    benchland::FlatLand land(60, 10.0f);  // 7,200 triangles over 600 x 600
    std::vector<double> steps;
    for (auto _ : state) {
        // Only the players are freed between runs: the land manager's task
        // keeps the near lists the moves read.
        Task* players[2] = {LoadVantu(0), LoadKazrel(1)};
        PlayerObjectWorks[1]->pos.x = 20.0f;
        UpdateLandPolygonCache();
        steps.clear();
        for (int step = 0; step < 600; ++step) {
            for (int p = 0; p < 2; ++p)
                AnalogInput[p] = {((step / 60) % 2) * 0x8000 + p * 0x4000, 1.0f};  // back and forth
            const auto start = std::chrono::steady_clock::now();
            for (Task* t : players) {
                LandCollectNear(t->objectWork->pos.x, t->objectWork->pos.y, t->objectWork->pos.z, 200.0f);
                t->exec(t);
            }
            CollisionPass();
            UpdateLandPolygonCache();
            steps.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        double total = 0;
        for (double s : steps) total += s;
        state.SetIterationTime(total / 1e6);
        state.counters["player0_y"] = PlayerObjectWorks[0]->pos.y;
        state.counters["player0_x"] = PlayerObjectWorks[0]->pos.x;
        for (Task* t : players) FreeTask(t);
    }
    const benchland::Percentiles times = benchland::MeanAndP99(steps);
    state.counters["mean_us"] = times.mean;
    state.counters["p99_us"] = times.p99;
    AnalogInput[0] = AnalogInput[1] = {};
}
BENCHMARK(BM_TwoTestCharactersPerStep)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BodyWallAfterTeleport(benchmark::State& state) {
    benchland::FlatLand land(4, 10.0f);
    LoadVantu(0);
    Task* wall = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "wall");
    CollisionShape shape{};
    shape.form = kShapeWall;
    shape.a = shape.b = 50.0f;
    CollisionInit(wall, &shape, 1, 8);
    wall->objectWork->pos = {0, 0, -500};
    const VxVector far = {float(state.range(0)), 0, 0}, here = {0, 0, 0};
    for (auto _ : state) {
        PlayerObjectWorks[0]->pos = here;
        SetPlayerHistoryPosition(0, &far, 1);
        SetPlayerHistoryPosition(0, &here, 0);
        collision::ShapeSide a, b;
        collision::MakeSide(PlayerObjectWorks[0]->collision, 0, &a);
        collision::MakeSide(wall->objectWork->collision, 0, &b);
        collision::TestShapePair(a, b);
        benchmark::DoNotOptimize(PlayerObjectWorks[0]->pos);
    }
    state.counters["samples"] = std::ceil(double(state.range(0)) / 2.5);
}
BENCHMARK(BM_BodyWallAfterTeleport)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_CollideAndMoveOnDenseLand(benchmark::State& state) {
    benchland::FlatLand land(60, 1.0f);  // 7,200 triangles, cells of 1 under a body of radius 5
    Task* task = LoadVantu(0);
    ObjectWork* o = task->objectWork;
    PlayerVelocity* v = PlayerVelocityOf(task->velocityWork);
    UpdateLandPolygonCache();
    for (auto _ : state) {
        o->pos = {0.3f, 0, 0.3f};
        o->flags = 0x0001;
        PlayerWorks[0]->localSpeed = {1.5f, 0, 0};
        v->velocity = {1.5f, -0.08f, 0.5f};
        LandCollectNear(0, 0, 0, 200.0f);
        benchmark::DoNotOptimize(PlayerCollideAndMove(o, task->velocityWork, PlayerWorks[0]));
    }
    state.counters["triangles_picked"] = double(LandHitCount);
    state.counters["on_ground"] = double(o->flags & 0x0001);
    state.counters["near"] = double(LandNearCount);
    state.counters["y_after"] = o->pos.y;
}
BENCHMARK(BM_CollideAndMoveOnDenseLand)->Unit(benchmark::kMicrosecond);

}  // namespace
