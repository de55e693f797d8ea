// The enemies' four surface steps (probe, ceiling, ground, wall) per ms on
// generated land of 64 and 1,024 entries, beside the floor-below query over
// the same points. Each entry is one rolling quad of a square grid; the
// points are taken over the entries the polygon cache holds (the cache keeps
// at most its record count), so every call finds ground. The "_per_ms"
// counters are rates of iterations / 1000: their per-second figure reads as
// calls per millisecond.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "enemy_bench_scene.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_ground.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/task.h"

namespace {

constexpr float kCell = 20.0f;

// `count` entries of one quad each on a square grid centred on the origin.
struct Grid : benchenemy::QuadGrid {
    std::vector<VxVector> points;  // centres of the cached entries
    explicit Grid(int count) : QuadGrid(count, kCell) {}
    void Start() {
        InstallAllocatorTable();
        InitPlayerCommon();
        StartLand();
        for (const LandEntry& e : entries)
            if (FindLandCacheRecord(e.object) != nullptr) points.push_back({e.centreX, 3.0f, e.centreZ});
    }
    void Stop() { StopLand(); }
};

// The record's defaults, as the allocation leaves them.
EnemyWork DefaultEnemy() {
    EnemyWork e = {};
    e.flags = kEnemyAirborne;
    e.probeOffset = {0.0f, 5.0f, 0.0f};
    e.ceilingClearance = 10.0f;
    e.wallRadius = 15.0f;
    e.groundOffset = -1.0f;
    e.groundSnap = 50.0f;
    e.wallBounce = 0.7f;
    e.groundBounce = 0.9f;
    e.groundFriction = 0.8f;
    e.wallTurnStep = 1024;
    return e;
}

void SurfaceSteps(benchmark::State& state, int count) {
    Grid grid(count);
    grid.Start();
    if (grid.points.empty()) {
        state.SkipWithError("no cached entry");
        grid.Stop();
        return;
    }
    EnemyWork enemy = DefaultEnemy();
    ObjectWork object = {};
    size_t i = 0;
    float sink = 0.0f;
    for (auto _ : state) {
        const VxVector& p = grid.points[i];
        i = (i + 1) % grid.points.size();
        object.pos = {p.x + 3.0f, p.y, p.z - 2.0f};
        enemy.velocity = {0.3f, -0.5f, 0.2f};
        EnemyProbeSurfaces(&enemy, &object);
        EnemyCeilingStep(&enemy, &object);
        EnemyGroundStep(&enemy, &object);
        EnemyWallStep(&enemy, &object);
        sink += object.pos.y;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["steps_per_ms"] =
        benchmark::Counter(double(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
    state.counters["cached_entries"] = double(grid.points.size());
    grid.Stop();
}

void FloorBelow(benchmark::State& state, int count) {
    Grid grid(count);
    grid.Start();
    if (grid.points.empty()) {
        state.SkipWithError("no cached entry");
        grid.Stop();
        return;
    }
    size_t i = 0;
    float sink = 0.0f;
    for (auto _ : state) {
        const VxVector& p = grid.points[i];
        i = (i + 1) % grid.points.size();
        sink += GetFloorBelow(p.x + 3.0f, p.y + 5.0f, p.z - 2.0f, nullptr);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["calls_per_ms"] =
        benchmark::Counter(double(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
    state.counters["cached_entries"] = double(grid.points.size());
    grid.Stop();
}

void BM_EnemySurfaceSteps64(benchmark::State& state) { SurfaceSteps(state, 64); }
void BM_EnemySurfaceSteps1024(benchmark::State& state) { SurfaceSteps(state, 1024); }
void BM_GetFloorBelow64(benchmark::State& state) { FloorBelow(state, 64); }
void BM_GetFloorBelow1024(benchmark::State& state) { FloorBelow(state, 1024); }
BENCHMARK(BM_EnemySurfaceSteps64);
BENCHMARK(BM_GetFloorBelow64);
BENCHMARK(BM_EnemySurfaceSteps1024);
BENCHMARK(BM_GetFloorBelow1024);

}  // namespace
