// ns per E PATH route step (the speed, the segment search, the route
// evaluation, the banking from the up vector and the facing in the banked
// frame) for the large craft on route 7 (a long circle, 40-odd points), and
// beside it the references on the same route at the same distances:
// `CalcPathPosition` alone, and the segment search with the evaluation. The
// flight starts over at the route's start once it ends, so every step is a
// route step.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "enemy_bench_scene.h"
#include "src/enemy/e_path.h"
#include "src/enemy/enemy.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"

namespace {

constexpr int32_t kRoute = 7;
constexpr float kSpeed = 5.0f;  // the large craft's

struct Scene {
    ObjectWork player = {};
    Task* task = nullptr;

    void Start() {
        benchenemy::ClearEnemyWorld();
        benchenemy::QuietEnemyTextures();
        EPathCalls.debugLine = [](const char*) {};
        player.pos = {0.0f, 0.0f, 0.0f};
        PlayerObjectWorks[0] = &player;
        task = CreateTaskWithWorks(kTaskWorkObject, 2, &EPath, "EPath");
        if (task == nullptr) return;
        task->objectWork->ang.x = (kRoute << 12) | 2;  // the large craft on route 7
        task->objectWork->scale = {0.999f, 0.0f, 0.0f};
        task->exec(task);  // the loader
        task->exec(task);  // triggered
    }
    void Stop() {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        ResetEPathCalls();
        ResetEnemyCalls();
    }
};

void EPathRouteStep(benchmark::State& state) {
    Scene scene;
    scene.Start();
    Task* t = scene.task;
    if (t == nullptr || GetEnemyWork(t) == nullptr) {
        state.SkipWithError("no E PATH");
        scene.Stop();
        return;
    }
    EnemyWork* e = GetEnemyWork(t);
    for (auto _ : state) {
        EPathFlightStep(t);
        e->previousPosition = t->objectWork->pos;
        if (t->objectWork->action != kEPathRoute) {
            t->objectWork->action = kEPathRoute;
            e->float0 = 0.0f;
        }
        benchmark::DoNotOptimize(t->objectWork->ang);
    }
    scene.Stop();
}

// The reference: the route evaluation alone at the same distances.
void CalcPathPositionAlone(benchmark::State& state) {
    const PathRecord* route = EPathBuiltInRoute(kRoute);
    const float length = route->totalLength;
    PathState path{};
    float distance = 0.0f;
    for (auto _ : state) {
        distance += kSpeed;
        if (distance > length) distance = kSpeed;
        path.distance = distance;
        benchmark::DoNotOptimize(CalcPathPosition(route, &path));
        benchmark::DoNotOptimize(path.position);
    }
}

// The segment search and the evaluation, as the route step makes them.
void FindSegmentAndCalcPathPosition(benchmark::State& state) {
    const PathRecord* route = EPathBuiltInRoute(kRoute);
    const float length = route->totalLength;
    PathState path{};
    float distance = 0.0f;
    for (auto _ : state) {
        distance += kSpeed;
        if (distance > length) distance = kSpeed;
        int32_t segment = 0;
        benchmark::DoNotOptimize(FindPathSegment(route, distance, &segment));
        path.distance = distance;
        benchmark::DoNotOptimize(CalcPathPosition(route, &path));
        benchmark::DoNotOptimize(path.position);
    }
}

BENCHMARK(EPathRouteStep)->Unit(benchmark::kNanosecond);
BENCHMARK(CalcPathPositionAlone)->Unit(benchmark::kNanosecond);
BENCHMARK(FindSegmentAndCalcPathPosition)->Unit(benchmark::kNanosecond);

}  // namespace
