// The digger family's costs (µs): one exec step of a running digger on a
// generated floor; the worst case of the area limit (a player outside a dense
// zone model, walked back 128 times, every area test probing every triangle);
// the climbing collide-and-move against a dense upright wall; one exec step
// of a climber on that wall and of a glider over a dense floor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/flat_land.h"
#include "src/land/c_colli.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_miss.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/kernel/task.h"

namespace {

// A patch of n x n cells centred on the origin: level (y = 0) or upright in
// the plane x = 0 facing +x.
struct Patch {
    std::vector<VxVector> vertices;
    std::vector<uint16_t> indices;
    LandMeshSet set = {};
    LandCollisionModel model = {};
    VxObject node = {};
    Patch(int n, float cell, bool upright, float offsetX = 0.0f) {
        const float x0 = -cell * float(n) / 2;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const float a = x0 + cell * float(i), b = x0 + cell * float(j);
                vertices.push_back(upright ? VxVector{offsetX, b + cell * float(n) / 2, a}
                                           : VxVector{a + offsetX, 0.0f, b});
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const uint16_t a = uint16_t(j * (n + 1) + i);
                if (upright)
                    indices.insert(indices.end(), {a, uint16_t(a + 1), uint16_t(a + n + 1), uint16_t(a + n + 2)});
                else indices.insert(indices.end(), {a, uint16_t(a + n + 1), uint16_t(a + 1), uint16_t(a + n + 2)});
            }
        set.kindMaterial = 1u << 14;
        set.primitiveCount = uint16_t(n * n);
        set.indices = indices.data();
        model.vertices = vertices.data();
        model.meshSets = &set;
        model.meshSetCount = 1;
        model.radius = cell * float(n) * 0.75f;
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1;
    }
};

// The land manager over the given patches (one solid entry each).
struct Scene {
    std::vector<LandEntry> entries;
    LandTable table = {};
    explicit Scene(const std::vector<Patch*>& patches) {
        for (Patch* p : patches) entries.push_back({0, 0, 0, p->model.radius, &p->node, 0, 0, kLandSolid});
        table.entryCount = int16_t(entries.size());
        table.drawDistance = 1000;
        table.entries = entries.data();
        benchland::StartLandInReach(&table);
    }
    ~Scene() {
        CurrentDeathZoneList = nullptr;
        benchland::StopLand();
    }
};

void BM_DiggerExecStep(benchmark::State& state) {
    Patch floor(60, 10.0f, false);  // 7,200 triangles over 600 x 600
    Scene scene({&floor});
    Task* task = LoadBrakkon(0);
    if (task == nullptr) {
        state.SkipWithError("no digger");
        return;
    }
    task->objectWork->flags = 0x0001;
    int step = 0;
    for (auto _ : state) {
        AnalogInput[0] = {((step++ / 60) % 2) * 0x8000, 1.0f};  // back and forth
        const auto t0 = std::chrono::steady_clock::now();
        LandCollectNear(task->objectWork->pos.x, task->objectWork->pos.y, task->objectWork->pos.z, 200.0f);
        task->exec(task);
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        state.PauseTiming();
        CollisionPass();
        UpdateLandPolygonCache();
        state.ResumeTiming();
    }
    AnalogInput[0] = {};
}
BENCHMARK(BM_DiggerExecStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The digger stands far outside a zone model of 2 x 40 x 40 triangles; its
// history one step back lies 0.2 away, so every one of the 128 walk-backs
// still ends outside.
void BM_AreaLimitWorstCaseWalkBack(benchmark::State& state) {
    Patch floor(4, 100.0f, false);
    Patch zone(40, 5.0f, false, 5000.0f);
    Scene scene({&floor});
    static DeathZoneEntry list[2];
    list[0] = {0x10u, &zone.node};
    list[1] = {0u, nullptr};
    CurrentDeathZoneList = list;
    Task* task = LoadBrakkon(0);
    if (task == nullptr) {
        state.SkipWithError("no digger");
        return;
    }
    ObjectWork* o = task->objectWork;
    PlayerWork* w = PlayerWorks[0];
    for (auto _ : state) {
        state.PauseTiming();
        o->pos = {0.0f, 0.0f, 0.0f};
        RecordPlayerHistory(0);
        o->pos = {-0.2f, 0.0f, 0.0f};
        state.ResumeTiming();
        LimitBrakkonToAreas(o, w);
        benchmark::DoNotOptimize(o->pos.x);
    }
}
BENCHMARK(BM_AreaLimitWorstCaseWalkBack)->Unit(benchmark::kMicrosecond);

// A climber holding a 2 x 60 x 60-triangle upright wall, climbing up it.
void BM_CollideClimbingPlayerDenseWall(benchmark::State& state) {
    Patch wall(60, 2.0f, true);  // 7,200 triangles over 120 x 120
    Scene scene({&wall});
    Task* task = LoadBrakkon(0);
    if (task == nullptr) {
        state.SkipWithError("no digger");
        return;
    }
    ObjectWork* o = task->objectWork;
    PlayerWork* w = PlayerWorks[0];
    for (auto _ : state) {
        state.PauseTiming();
        o->pos = {0.0f, 60.0f, 0.0f};
        o->ang = {};
        UpVectorAngles({1.0f, 0.0f, 0.0f}, &o->ang.x, &o->ang.z);
        PlayerVelocityOf(task->velocityWork)->velocity = {0.0f, 1.0f, 0.0f};
        w->collisionPush = {0.0f, 0.0f, 0.0f};
        LandCollectNear(o->pos.x, o->pos.y, o->pos.z, 200.0f);
        state.ResumeTiming();
        benchmark::DoNotOptimize(CollideClimbingPlayer(o, task->velocityWork, w));
    }
}
BENCHMARK(BM_CollideClimbingPlayerDenseWall)->Unit(benchmark::kMicrosecond);

// A glider over a dense 2 x 60 x 60-triangle floor, 12 above it: one exec
// step of the glide (the glide model, the front probe's land gathering and
// the move), µs per step.
void BM_DiggerGlideExecStep(benchmark::State& state) {
    Patch floor(60, 2.0f, false);  // 7,200 triangles over 120 x 120
    Scene scene({&floor});
    Task* task = LoadBrakkon(0);
    if (task == nullptr) {
        state.SkipWithError("no digger");
        return;
    }
    ObjectWork* o = task->objectWork;
    auto* b = reinterpret_cast<BrakkonWork*>(task->userWork);
    PlayerWork* w = &b->player;
    int64_t gliding = 0, steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        o->pos = {0.0f, 12.0f, 0.0f};
        o->ang = {0, 0, 0};
        o->flags = 0x0400;
        o->action = 59;
        w->motion.requested = 105;
        w->localSpeed = {1.5f, -0.1f, 0.0f};
        PlayerVelocityOf(task->velocityWork)->velocity = {1.5f, -0.1f, 0.0f};
        w->collisionPush = {0.0f, 0.0f, 0.0f};
        b->glideBumps = 0;
        ActionButtons[0].aHeld = 1;  // the jump held through the glide
        LandCollectNear(o->pos.x, o->pos.y, o->pos.z, 200.0f);
        state.ResumeTiming();
        task->exec(task);
        benchmark::DoNotOptimize(o->pos.y);
        gliding += o->action == 59 ? 1 : 0;
        ++steps;
    }
    // The share of steps that ended still gliding (1 when the set-up holds).
    state.counters["gliding"] = steps > 0 ? double(gliding) / double(steps) : 0.0;
    ActionButtons[0] = {};
}
BENCHMARK(BM_DiggerGlideExecStep)->Unit(benchmark::kMicrosecond);

// A climber on a dense 2 x 60 x 60-triangle upright wall (the plane x = 0
// facing +x), the raw stick full up: one exec step of the climb (the wall
// check's nine probes, the climb model, the collide-and-move), µs per step.
void BM_DiggerClimbExecStep(benchmark::State& state) {
    Patch wall(60, 2.0f, true);  // 7,200 triangles over 120 x 120
    Scene scene({&wall});
    Task* task = LoadBrakkon(0);
    if (task == nullptr) {
        state.SkipWithError("no digger");
        return;
    }
    ObjectWork* o = task->objectWork;
    auto* b = reinterpret_cast<BrakkonWork*>(task->userWork);
    PlayerWork* w = &b->player;
    int64_t climbing = 0, steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        o->pos = {0.0f, 60.0f, 0.0f};
        o->ang = BrakkonClimbAngles({1.0f, 0.0f, 0.0f});
        o->flags = 0x0001;
        o->action = 69;
        w->motion.requested = 102;
        w->surfaceUp = {1.0f, 0.0f, 0.0f};
        w->localSpeed = {0.0f, 0.0f, 0.0f};
        PlayerVelocityOf(task->velocityWork)->velocity = {0.0f, 0.0f, 0.0f};
        w->collisionPush = {0.0f, 0.0f, 0.0f};
        b->climbGrace = 6;
        AnalogInput[0] = {0xC000, 1.0f};
        ControlRecords[0].stickX = 0;
        ControlRecords[0].stickY = -64;  // full up
        LandCollectNear(o->pos.x, o->pos.y, o->pos.z, 200.0f);
        state.ResumeTiming();
        task->exec(task);
        benchmark::DoNotOptimize(o->pos.y);
        climbing += o->action == 69 ? 1 : 0;
        ++steps;
    }
    // The share of steps that ended still on the wall (1 when the set-up holds).
    state.counters["climbing"] = steps > 0 ? double(climbing) / double(steps) : 0.0;
    AnalogInput[0] = {};
    ControlRecords[0] = {};
}
BENCHMARK(BM_DiggerClimbExecStep)->Unit(benchmark::kMicrosecond);

}  // namespace
