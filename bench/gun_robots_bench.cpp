// µs per logic step with 50, 100 and 200 firing gun robots over a flat land
// of 72 triangles, a player near them all: roaming E VIRLA of
// type 2 (the walk with the four surface steps every frame, bursts of three
// bullets) and flying E UZ of type 1 (the flight with the surface steps,
// jets, bursts of three bullets). Beside them, the reference: as many flying
// E DOSK (variant 1, the surface steps every frame). The projectiles, jets,
// lights and sounds are counted no-ops here (the robots' own work is
// measured, not the bullets'); "shots" is the number fired per step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "enemy_bench_scene.h"
#include "flat_land.h"
#include "src/enemy/e_dosk.h"
#include "src/enemy/e_uz.h"
#include "src/enemy/e_virla.h"
#include "src/enemy/enemy.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/player/player.h"

namespace {

uint64_t g_shots = 0;

enum Kind { kVirla, kUz, kDosk };

struct Scene {
    std::unique_ptr<benchland::FlatLand> land;
    ObjectWork player = {};
    std::vector<Task*> robots;

    void Start(Kind kind, int count) {
        benchenemy::ClearEnemyWorld();
        // 6 x 6 cells of 100 units (72 triangles over 600 x 600) round the origin.
        land = std::make_unique<benchland::FlatLand>(6, 100.0f);
        DoskCalls.soundOnceAt = [](const VxVector*, int32_t, uint32_t, int32_t, int32_t) -> uint8_t { return 0; };
        DoskCalls.createLight = [](Task*, const VxVector*, int32_t) -> Task* { return nullptr; };
        GunRobotCalls.holdSoundOnTask = [](Task*, int32_t, int32_t) -> uint8_t { return 0; };
        GunRobotCalls.soundAt = [](const VxVector*, int32_t, uint32_t, int32_t, int32_t) -> uint8_t { return 0; };
        GunRobotCalls.sound = [](int32_t, uint32_t, int32_t, int32_t) -> uint8_t { return 0; };
        GunRobotCalls.fireBullet = [](Task*, const VxVector*, uint8_t, const VxVector*) { ++g_shots; };
        GunRobotCalls.createLaser = [](Task*, const VxVector*, float, const VxVector*) -> Task* {
            ++g_shots;
            return nullptr;
        };
        GunRobotCalls.fireCapture = [](Task*, const VxVector*, const VxVector*) { ++g_shots; };
        GunRobotCalls.createJet = [](Task*, const VxVector*, int32_t, const VxVector*) -> Task* { return nullptr; };
        GunRobotCalls.createLight = [](Task*, const VxVector*, int32_t) -> Task* { return nullptr; };
        GunRobotCalls.smokeRing = [](const VxVector*, float, float, int32_t) {};
        benchenemy::QuietEnemyTextures();
        player.pos = {0, 5, 0};
        PlayerObjectWorks[0] = &player;
        // The robots on a spiral within 120 of the player, 10 above the ground.
        for (int i = 0; i < count; ++i) {
            TaskCallback load = kind == kVirla ? &EnemyVirlaExec : kind == kUz ? &EnemyUzExec : &EDosk;
            Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "robot");
            if (t == nullptr) continue;
            ObjectWork* o = t->objectWork;
            o->pos = benchenemy::SpiralPlace(i, count, 110.0f);
            if (kind == kVirla) {
                o->ang = {2, 0, 3};               // type 2, three shots a burst
                o->scale = {2.0f, 20.0f, 40.0f};  // speed 2, a band of 20, territory 120
            } else if (kind == kUz) {
                o->ang = {3, 0, 60};             // three shots a burst, pause 60
                o->scale = {1.0f, 2.0f, 40.0f};  // the flyer, speed 2, territory 100
            } else {
                o->scale = {1.0f, 2.0f, 40.0f};
                o->ang.z = 0x0200;
            }
            t->exec(t);
            robots.push_back(t);
        }
    }
    void Stop() {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        ResetDoskCalls();
        ResetGunRobotCalls();
        ResetEnemyCalls();
        land.reset();
    }
};

void Run(benchmark::State& state, Kind kind) {
    Scene scene;
    scene.Start(kind, int(state.range(0)));
    g_shots = 0;
    uint64_t steps = 0;
    for (auto _ : state) {
        // A robot told to go (its exec FreeTask) is left for the scene's end.
        for (Task* t : scene.robots)
            if (t->exec != &FreeTask) t->exec(t);
        CollisionResetAll();
        ++GlobalFrameCounter;
        ++steps;
    }
    int live = 0;
    for (Task* t : scene.robots) live += t->exec != &FreeTask ? 1 : 0;
    state.counters["robots"] = double(live);
    state.counters["shots"] = steps != 0 ? double(g_shots) / double(steps) : 0.0;
    scene.Stop();
}

void FiringVirla(benchmark::State& state) { Run(state, kVirla); }
void FiringUz(benchmark::State& state) { Run(state, kUz); }
// The reference.
void FlyingDosk(benchmark::State& state) { Run(state, kDosk); }

BENCHMARK(FiringVirla)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(FiringUz)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(FlyingDosk)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
