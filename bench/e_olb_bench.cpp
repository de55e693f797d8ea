// µs per logic step with 50, 100 and 200 rolling E OLB (type 0, which moves
// and runs the four surface steps every frame while it rolls, turns, aims,
// charges and brakes) over a generated land of 256 one-quad entries, a
// player near them all. Beside each, the reference: the same number of bare
// surface-step rounds (probe, ceiling, ground, wall) at the same points,
// which is the share of the step the land queries take. Sounds, jets and the
// other outside calls are no-ops here. The time of one iteration (one logic
// step of all of them) is reported in µs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "land_patch.h"
#include "src/land/c_colli.h"
#include "src/enemy/enemy.h"
#include "src/enemy/e_olb.h"
#include "src/enemy/enemy_ground.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/task.h"

namespace {

using benchland::Patch;

constexpr float kCell = 20.0f;
constexpr int kEntries = 256;

struct Scene {
    std::vector<std::unique_ptr<Patch>> patches;
    std::vector<LandEntry> entries;
    LandTable table = {};
    ObjectWork player = {};
    std::vector<Task*> robots;

    void Start(int count) {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        ClearEnemyGroupCounts();
        InitPlayerCommon();
        const int side = 16;
        for (int i = 0; i < kEntries; ++i) {
            const float x0 = float(i % side - side / 2) * kCell, z0 = float(i / side - side / 2) * kCell;
            patches.push_back(std::make_unique<Patch>(x0, z0, 1, 1, kCell));
            const LandCollisionModel& m = patches.back()->model;
            entries.push_back({m.centre.x, m.centre.y, m.centre.z, m.radius, &patches.back()->node, 0, 0, kLandSolid});
        }
        table.entryCount = int16_t(entries.size());
        table.visibleCount = 0;
        table.drawDistance = 1000;
        table.entries = entries.data();
        LandInitBuffers();
        InitLandPolygonCache();
        StartLandManager(&table);
        LandViewerReach = 100000.0f;
        LandViewCameras[0].pos = {0, 0, 0};
        UpdateLandPolygonCache();
        OlbCalls.soundAt = [](const VxVector*, int32_t, uint32_t, int32_t, int32_t) -> uint8_t { return 0; };
        OlbCalls.holdOnTask = [](Task*, int32_t, int32_t) -> uint8_t { return 0; };
        OlbCalls.stopOwner = [](uint32_t) {};
        OlbCalls.createJet = [](Task*, const VxVector*, int32_t, const VxVector*) -> Task* { return nullptr; };
        OlbCalls.debugLine = [](const char*) {};
        EnemyCalls.loadTexlist = [](const char*, VxTexlist*) -> int32_t { return 1; };
        EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 0; };
        EnemyCalls.stopOwnerSounds = [](uint32_t) {};
        player.pos = {0, 5, 0};
        PlayerObjectWorks[0] = &player;
        // The robots on a spiral within 120 of the player, on the ground,
        // their territory reaching him: they roll, spot him and charge.
        for (int i = 0; i < count; ++i) {
            const float a = float(i) * 0.7f, r = 10.0f + 110.0f * float(i) / float(count);
            Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyOlbExec, "EnemyOlb");
            if (t == nullptr) continue;
            t->objectWork->pos = {r * std::cos(a), 10.0f, r * std::sin(a)};
            t->objectWork->scale = {0.0f, 0.0f, 100.0f};
            t->objectWork->ang.y = int32_t(uint32_t(i) * 0x2900u & 0xFF00u) | 0xFF;
            t->exec(t);
            robots.push_back(t);
        }
    }
    void Stop() {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        ResetOlbCalls();
        ResetEnemyCalls();
        StopLandManager();
        LandFreeBuffers();
        InitLandPolygonCache();
    }
};

void RollingRobots(benchmark::State& state) {
    Scene scene;
    scene.Start(int(state.range(0)));
    for (auto _ : state) {
        for (Task* t : scene.robots) t->exec(t);
        CollisionResetAll();
        ++GlobalFrameCounter;
    }
    state.counters["robots"] = double(scene.robots.size());
    // Those still live at the end, and those that spotted the player (aiming,
    // charging or braking).
    int live = 0, attacking = 0;
    for (Task* t : scene.robots) {
        if (t->exec != &EnemyOlbExec) continue;
        ++live;
        const uint8_t a = t->objectWork->action;
        attacking += a == kOlbAiming || a == kOlbCharging || a == kOlbBraking ? 1 : 0;
    }
    state.counters["live"] = double(live);
    state.counters["attacking"] = double(attacking);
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
        const float a = float(i) * 0.7f, r = 10.0f + 110.0f * float(i) / float(count);
        objects[size_t(i)].pos = {r * std::cos(a), 10.0f, r * std::sin(a)};
        EnemyWork& e = enemies[size_t(i)];
        // The rolling robot's probe values.
        e.probeOffset = {0.0f, 6.0f, 0.0f};
        e.ceilingClearance = 6.0f;
        e.wallRadius = 18.0f;
        e.groundOffset = -9.0f;
        e.groundSnap = 50.0f;
        e.wallBounce = 0.7f;
        e.groundBounce = 0.2f;
        e.groundFriction = 1.0f;
        e.wallTurnStep = 1024;
        e.flags = kEnemyEdgeGuard | kEnemyAlignToGround;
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

BENCHMARK(RollingRobots)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(SurfaceStepsOnly)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
