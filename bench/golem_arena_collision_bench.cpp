// The golem arena's collision load per logic step (µs): the object collision
// pass, the land's active lists and polygon cache, and a floor query per
// player, with the ring's twelve footholds (24 land objects, each carrying a
// collided mesh, players on two of them) and three shock waves at their peak
// (the collision at its widest) beside the same step without them.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "land_patch.h"
#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_foothold.h"
#include "src/boss/golem/golem_sub.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/task.h"

namespace {

using benchland::Patch;
using benchland::Scene;

struct Arena {
    Scene floor{1, 1000, 10.0f};
    // The foothold's solid and its child's: grids of 8 x 8 and 6 x 6 quads.
    Patch top{-40.0f, -40.0f, 8, 8, 10.0f};
    Patch side{-30.0f, -30.0f, 6, 6, 10.0f};
    FootholdLook look{};
    GolemWork work{};
    Task* players[2] = {};
    Task* golem = nullptr;
    std::vector<Task*> waves;

    explicit Arena(bool golemParts) {
        floor.Start();
        ObjectFreezeFlag = 0;
        static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 5, 0}, 5, 0, 0, 0, 0, 0};
        for (int p = 0; p < 2; ++p) {
            players[p] = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
            CollisionInit(players[p], &body, 1, 0);
            const int32_t yaw = FootholdSectorYaw(p * 6);
            players[p]->objectWork->pos = {vxSin(yaw) * 210.0f, 200.0f, vxCos(yaw) * 210.0f};
            PlayerObjectWorks[p] = players[p]->objectWork;
        }
        if (!golemParts) return;
        look.collision = &top.node;
        look.collision2 = &side.node;
        FootholdLookOverride = &look;
        CreateFootholds(0);
        RemoveStartingFootholds();
        GolemWorkPtr = &work;
        golem = CreateTaskWithWorks(kTaskWorkObject, 3, &EmptyFunction, "golem");
        for (int s : {0, 5, 6}) {
            work.aimedSector = s;
            Task* w = CreateShockWaveTask(golem, 0);
            for (int f = 0; f < kShockWaveLastFrame; ++f) w->exec(w);  // to the widest ring
            waves.push_back(w);
        }
    }
    ~Arena() {
        FootholdLookOverride = nullptr;
        GolemWorkPtr = nullptr;
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
        floor.Stop();
    }
    void Step() {
        ExecTaskLevel(2);  // the footholds follow their poses and mark nearness
        for (Task* p : players) CollisionRegister(p);
        for (Task* w : waves) CollisionRegister(w);
        CollisionPass();
        LandUpdateActiveLists();
        UpdateLandPolygonCache();
        float sink = 0.0f;
        for (Task* p : players) {
            const VxVector& at = p->objectWork->pos;
            sink += GetFloorBelow(at.x, at.y + 10.0f, at.z, nullptr);
        }
        benchmark::DoNotOptimize(sink);
    }
};

void BM_GolemArenaCollisionWithFootholdsAndWaves(benchmark::State& state) {
    Arena arena(true);
    for (auto _ : state) arena.Step();
    state.counters["dynamic_solids"] = LandDynamicCount;
    state.counters["active_solids"] = LandActiveDynamicCount;
}
BENCHMARK(BM_GolemArenaCollisionWithFootholdsAndWaves)->Unit(benchmark::kMicrosecond);

void BM_GolemArenaCollisionWithout(benchmark::State& state) {
    Arena arena(false);
    for (auto _ : state) arena.Step();
    state.counters["dynamic_solids"] = LandDynamicCount;
}
BENCHMARK(BM_GolemArenaCollisionWithout)->Unit(benchmark::kMicrosecond);

}  // namespace
