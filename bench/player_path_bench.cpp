// Death zones, paths and the jump aim:
//   BM_DeathZoneWatcher/zones/triangles  µs per watcher step for two players
//                                        over 4 or 16 zones of 100 or 1,000
//                                        triangles (no player caught)
//   BM_FindNearestPointOnPath            ns per call on a 1,000-point path
//   BM_CalcPathPosition                  ns per call on the same path
//   BM_JumpAim15                         µs per jump-aim call with 15 targets
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "land_patch.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_miss.h"
#include "src/player/player_path.h"
#include "src/player/playerload.h"
#include "src/figure/vantu/vantu.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"

namespace {

using benchland::Patch;

void BM_DeathZoneWatcher(benchmark::State& state) {
    const int zones = int(state.range(0));
    const int triangles = int(state.range(1));
    InstallAllocatorTable();
    FreeAllTasks();
    InitPlayerCommon();
    StageEnded = 0;
    CurrentStage = 10;
    LoadVantu(0);
    LoadVantu(1);
    PlayerCharacter[0] = 0;
    PlayerCharacter[1] = 0;
    // Each zone a rolling patch far above the players: tested, never caught.
    const int nx = triangles == 100 ? 10 : 25, nz = triangles == 100 ? 5 : 20;
    std::vector<std::unique_ptr<Patch>> patches;
    std::vector<DeathZoneEntry> list;
    for (int i = 0; i < zones; ++i) {
        patches.push_back(std::make_unique<Patch>(float(i) * 200.0f, 0.0f, nx, nz, 4.0f));
        patches.back()->node.pos[1] = 500.0f;
        list.push_back({0xFF, &patches.back()->node});
    }
    list.push_back({0, nullptr});
    PlayerObjectWorks[0]->pos = {20.0f, 0.0f, 10.0f};
    PlayerObjectWorks[1]->pos = {220.0f, 0.0f, 10.0f};
    KillPlayerFallingDownStage(list.data());
    Task* watcher = CurrentDeathZoneTask;
    for (auto _ : state) KillPlayerFallingDownStageP(watcher);
    state.counters["us_per_step"] =
        benchmark::Counter(double(state.iterations()) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["caught"] = watcher->child != nullptr ? 1 : 0;
    FreeAllTasks();
    for (int p = 0; p < 2; ++p) ReleasePlayerWork(p);
    FreePlayerCommon();
}
BENCHMARK(BM_DeathZoneWatcher)->Args({4, 100})->Args({4, 1000})->Args({16, 100})->Args({16, 1000});

// A winding closed path of 1,000 format-1 points.
struct LongPath {
    std::vector<PathPoint> points;
    PathRecord record{};
    LongPath() {
        for (int i = 0; i < 1000; ++i) {
            const float a = float(i) * 0.00628318f;
            points.push_back({0, 0, 0.0f, {1000.0f * std::cos(a), 20.0f * std::sin(a * 7.0f), 1000.0f * std::sin(a)}});
        }
        float total = 0.0f;
        for (int i = 0; i < 1000; ++i) {
            const VxVector& p = points[size_t(i)].position;
            const VxVector& q = points[size_t((i + 1) % 1000)].position;
            const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
            points[size_t(i)].length = std::sqrt(dx * dx + dy * dy + dz * dz);
            total += points[size_t(i)].length;
        }
        record = {int16_t(0x8001), 1000, total, points.data(), nullptr};
    }
};

void BM_FindNearestPointOnPath(benchmark::State& state) {
    LongPath path;
    uint32_t seed = 7;
    float sink = 0.0f;
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        const VxVector p = {float(seed >> 20) - 2048.0f, 0.0f, float((seed >> 8) & 0xFFF) - 2048.0f};
        float along = 0.0f;
        sink += FindNearestPointOnPath(&path.record, &p, nullptr, &along) + along;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["ns_per_call"] =
        benchmark::Counter(double(state.iterations()) / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindNearestPointOnPath);

void BM_CalcPathPosition(benchmark::State& state) {
    LongPath path;
    float d = 0.0f;
    float sink = 0.0f;
    for (auto _ : state) {
        PathState s{};
        d += 37.3f;
        s.distance = d;
        CalcPathPosition(&path.record, &s);
        sink += s.position.x;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["ns_per_call"] =
        benchmark::Counter(double(state.iterations()) / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CalcPathPosition);

void BM_JumpAim15(benchmark::State& state) {
    std::memset(AnalogInput, 0, sizeof AnalogInput);
    PlayerTargetEntry targets[kPlayerTargetCount];
    PlayerWork work{};
    work.physics = PlayerPhysicsTable[0];
    work.targets = targets;
    ObjectWork object{};
    PlayerVelocityWork velocity{};
    int32_t aimed = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPlayerTargetCount; ++i)
            targets[i] = {{40.0f + float(i) * 3.0f, 0.0f, float(i % 5) - 2.0f}, 5.0f, float(i % 4), 0.0f, 0, 0};
        work.targetCount = kPlayerTargetCount;
        object.pos = {0.0f, 100.0f, 0.0f};
        object.ang = {0, 0, 0};
        PlayerVelocityOf(&velocity)->velocity = {2.0f, 0.0f, 0.0f};
        PlayerVelocityOf(&velocity)->push = {0.0f, 0.0f, 0.0f};
        aimed += TurnPlayerTowardTarget(&object, &velocity, &work);
    }
    benchmark::DoNotOptimize(aimed);
    state.counters["us_per_call"] =
        benchmark::Counter(double(state.iterations()) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["aimed"] = aimed > 0 ? 1 : 0;
}
BENCHMARK(BM_JumpAim15);

}  // namespace
