// µs per logic step with 50, 100 and 200 flying E DOSK (variant 1, which flies
// and runs the four surface steps every frame) over a generated land of 256
// one-quad entries, a player near them all. Beside each, the reference: the
// same number of bare surface-step rounds (probe, ceiling, ground, wall) at
// the same points, which is the share of the step the land queries take.
// Sounds, lights and the other outside calls are no-ops here. The time of one
// iteration (one logic step of all of them) is reported in µs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "enemy_bench_scene.h"
#include "src/land/c_colli.h"
#include "src/enemy/enemy.h"
#include "src/enemy/e_dosk.h"
#include "src/enemy/enemy_ground.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/task.h"

namespace {

constexpr float kCell = 20.0f;
constexpr int kEntries = 256;

struct Scene {
    benchenemy::QuadGrid grid{kEntries, kCell};
    ObjectWork player = {};
    std::vector<Task*> robots;

    void Start(int count) {
        benchenemy::ClearEnemyWorld();
        InitPlayerCommon();
        grid.StartLand();
        DoskCalls.soundOnceAt = [](const VxVector*, int32_t, uint32_t, int32_t, int32_t) -> uint8_t { return 0; };
        DoskCalls.createLight = [](Task*, const VxVector*, int32_t) -> Task* { return nullptr; };
        benchenemy::QuietEnemyTextures();
        player.pos = {0, 5, 0};
        PlayerObjectWorks[0] = &player;
        // The robots on a spiral within 120 of the player, 10 above the ground.
        for (int i = 0; i < count; ++i) {
            Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EDosk, "EDosk");
            if (t == nullptr) continue;
            t->objectWork->pos = benchenemy::SpiralPlace(i, count, 110.0f);
            t->objectWork->scale = {1.0f, 2.0f, 40.0f};
            t->objectWork->ang.z = 0x0200;
            t->exec(t);
            robots.push_back(t);
        }
    }
    void Stop() {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        ResetDoskCalls();
        ResetEnemyCalls();
        grid.StopLand();
    }
};

void FlyingRobots(benchmark::State& state) {
    Scene scene;
    scene.Start(int(state.range(0)));
    for (auto _ : state) {
        for (Task* t : scene.robots)
            if (t->exec != nullptr) t->exec(t);
        // A robot that strays off the land frees itself (its record stays until
        // the deferred frees are swept, which the loop never does).
        std::erase_if(scene.robots, [](const Task* t) { return t->exec == nullptr; });
        CollisionResetAll();
        ++GlobalFrameCounter;
    }
    state.counters["robots"] = double(scene.robots.size());
    scene.Stop();
}

// The reference: the four surface steps alone for as many robots.
void SurfaceStepsOnly(benchmark::State& state) {
    Scene scene;
    scene.Start(0);
    const int count = int(state.range(0));
    std::vector<EnemyWork> enemies(static_cast<size_t>(count));
    std::vector<ObjectWork> objects(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        objects[size_t(i)].pos = benchenemy::SpiralPlace(i, count, 110.0f);
        EnemyWork& e = enemies[size_t(i)];
        e.probeOffset = {0.0f, 5.0f, 0.0f};
        e.ceilingClearance = 10.0f;
        e.wallRadius = 15.0f;
        e.groundOffset = -1.0f;
        e.groundSnap = 50.0f;
        e.wallBounce = 0.7f;
        e.groundBounce = 0.9f;
        e.groundFriction = 0.8f;
        e.wallTurnStep = 1024;
    }
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            EnemyWork* e = &enemies[size_t(i)];
            ObjectWork* o = &objects[size_t(i)];
            EnemyProbeSurfaces(e, o);
            EnemyCeilingStep(e, o);
            EnemyGroundStep(e, o);
            EnemyWallStep(e, o);
        }
    }
    scene.Stop();
}

BENCHMARK(FlyingRobots)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(SurfaceStepsOnly)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
