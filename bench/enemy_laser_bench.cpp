// µs per logic step of 100 enemy lasers in flight over a generated land of 256
// one-quad entries (each flying laser runs the four surface steps every
// frame), beside the reference: 100 enemy bullets that check the land (the
// same surface steps, plus their trail pieces). Both kinds fly level at 10
// above the rolling ground through the task pass, are registered for the
// collision pass, and are put back near the middle when they stray beyond 100,
// so that none leaves the viewer's range or the land. Counters: the surface
// probes each step makes (one per flying laser or land-checking bullet) and
// the tasks alive. Sounds and the other outside calls are no-ops here.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "enemy_bench_scene.h"
#include "src/camera/camera.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_bullet.h"
#include "src/enemy/enemy_laser.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/score.h"

namespace {

constexpr float kCell = 20.0f;
constexpr int kEntries = 256;
constexpr int kShots = 100;
constexpr float kStray = 100.0f;

struct LaserBenchScene {
    benchenemy::QuadGrid grid{kEntries, kCell};
    ObjectWork player = {};
    ObjectWork camera = {};
    std::vector<Task*> shots;

    void Start() {
        benchenemy::ClearEnemyWorld();
        InitPlayerCommon();
        grid.StartLand();
        benchenemy::QuietEnemyTextures();
        EnemyCalls.playSoundAt = [](const VxVector*, int32_t, uint32_t, int32_t, int32_t) -> uint8_t { return 0; };
        EnemyBulletCalls.smokePuff = [](const VxVector*, const VxVector*, float) {};
        EnemyBulletCalls.sparks = [](int32_t, const VxVector*, const VxVector*) -> int32_t { return 0; };
        player.pos = {0, 5, 0};
        PlayerObjectWorks[0] = &player;
        CameraObjectWork = &camera;
    }
    void Stop() {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        CameraObjectWork = nullptr;
        ResetEnemyCalls();
        ResetEnemyBulletCalls();
        grid.StopLand();
    }
    // Start point and velocity of shot i: spread round the middle, level.
    static void Aim(int i, VxVector* at, VxVector* v) {
        const float a = float(i) * 0.7f, r = 10.0f + 60.0f * float(i) / float(kShots);
        *at = {r * std::cos(a), 10.0f, r * std::sin(a)};
        *v = {2.0f * std::cos(a * 1.3f), 0.0f, 2.0f * std::sin(a * 1.3f)};
    }
    // One logic step: the task pass of level 3, the shots that strayed put
    // back, the collision lists emptied, the deferred frees.
    void Step() {
        ExecTaskLevel(3);
        for (Task* t : shots) {
            ObjectWork* o = t->objectWork;
            if (o != nullptr && (std::fabs(o->pos.x) > kStray || std::fabs(o->pos.z) > kStray)) {
                o->pos.x *= -0.5f;
                o->pos.z *= -0.5f;
            }
        }
        CollisionResetAll();
        SweepDeferredFree(1);
        ++StageLogicFrames;
        ++GlobalFrameCounter;
    }
    static int LiveTasks() {
        int n = 0;
        for (int level = 0; level < 6; ++level) {
            Task* head = TaskLevelHeads[level];
            if (head == nullptr) continue;
            const Task* t = head;
            do {
                ++n;
                for (const Task* c = t->child; c != nullptr;) {
                    ++n;
                    c = c->next;
                    if (c == t->child) break;
                }
                t = t->next;
            } while (t != head);
        }
        return n;
    }
};

void LasersInFlight(benchmark::State& state) {
    LaserBenchScene scene;
    scene.Start();
    for (int i = 0; i < kShots; ++i) {
        VxVector at, v;
        LaserBenchScene::Aim(i, &at, &v);
        if (Task* t = CreateEnemyLaserShot(nullptr, &at, 20.0f, &v); t != nullptr) scene.shots.push_back(t);
    }
    // Past the extend: every laser flies.
    for (int i = 0; i < 30; ++i) scene.Step();
    int flying = 0;
    for (Task* t : scene.shots)
        if (t->objectWork->action == kLaserFly) ++flying;
    if (flying != kShots) {
        state.SkipWithError("not every laser flies");
        scene.Stop();
        return;
    }
    for (auto _ : state) scene.Step();
    flying = 0;
    for (Task* t : scene.shots)
        if (t->exec == &EnemyLaserExecutor && t->objectWork->action == kLaserFly) ++flying;
    state.counters["surface_probes_per_step"] = double(flying);
    state.counters["live_tasks"] = double(LaserBenchScene::LiveTasks());
    scene.Stop();
}

// The reference: as many bullets that check the land.
void LandCheckingBullets(benchmark::State& state) {
    LaserBenchScene scene;
    scene.Start();
    for (int i = 0; i < kShots; ++i) {
        VxVector at, v;
        LaserBenchScene::Aim(i, &at, &v);
        FireEnemyBullet(nullptr, &v, 1, &at);
        if (Task* head = TaskLevelHeads[3]; head != nullptr) scene.shots.push_back(head->prev);
    }
    for (int i = 0; i < 30; ++i) scene.Step();
    for (auto _ : state) scene.Step();
    int flying = 0;
    for (Task* t : scene.shots)
        if (t->exec == &EnemyBulletExecutor && t->objectWork->action == kBulletFlying) ++flying;
    state.counters["surface_probes_per_step"] = double(flying);
    state.counters["live_tasks"] = double(LaserBenchScene::LiveTasks());
    scene.Stop();
}

BENCHMARK(LasersInFlight)->Unit(benchmark::kMicrosecond);
BENCHMARK(LandCheckingBullets)->Unit(benchmark::kMicrosecond);

}  // namespace
