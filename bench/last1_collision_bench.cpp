// The first final boss arena's collision per logic step (µs): the boss's 58
// body spheres moved onto their body points and registered with the weak
// point, eight energy balls held at the mouth stepped, and the pass with
// player 0's body; beside it, in the same run, the pass with the player alone
// (the arena without the boss, the reference). Counters: boss_us and
// arena_us (µs per step), boss_over_arena (their ratio, also from the
// fastest iteration of each side), balls (the balls made).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/side_timer.h"
#include "src/boss/last1/last1_body.h"
#include "src/boss/last1/last1_data.h"
#include "src/boss/last1/last1_draw.h"
#include "src/boss/last1/last1_energy.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"
#include "tests/support/low_object.h"

namespace {

constexpr int kCollisionBenchSteps = 100;
constexpr int kCollisionBenchBalls = 8;

struct CollisionBenchArena {
    lowtest::LowObject<VxObject> root;
    lowtest::LowVector<uint32_t> motions = lowtest::LowVector<uint32_t>(kBL1MotionRowCount, 0u);
    lowtest::LowVector<BL1SphereRow> spheres = lowtest::LowVector<BL1SphereRow>(kBL1BodySpheres);
    Task* player = nullptr;
    Task* boss = nullptr;
    Task* manager = nullptr;
    std::vector<Task*> balls;

    CollisionBenchArena() {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        ObjectFreezeFlag = 0;
        static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 5, 0}, 5, 0, 0, 0, 0, 0};
        player = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
        CollisionInit(player, &body, 1, 0);
        player->objectWork->pos = {265.0f, 10.0f, 0.0f};
        PlayerObjectWorks[0] = player->objectWork;
        // A body of our own: the spheres along the 32 body points.
        root->scl[0] = root->scl[1] = root->scl[2] = 1.0f;
        for (int i = 0; i < kBL1BodySpheres; ++i) {
            spheres[i].point = int8_t(i < 56 ? i % kBL1NodePointCount : -1);
            spheres[i].offset = {0.0f, float(i / kBL1NodePointCount) * 20.0f, 0.0f};
            spheres[i].radius = i == 0 ? 100.0f : 30.0f + float(i % 10) * 5.0f;
        }
        for (int k = 0; k < kBL1NodePointCount; ++k)
            BL1NodePoints[k] = {-240.0f + 15.0f * float(k), 50.0f, 20.0f * std::sin(float(k))};
        Last1DataOverride[int(Last1Data::BodyTree)] = root.get();
        Last1DataOverride[int(Last1Data::BodyMotions)] = motions.data();
        Last1DataOverride[int(Last1Data::BodySpheres)] = spheres.data();
        boss = CreateLastBoss1();
        if (boss == nullptr) return;
        const BL1EnergyParams p = {
            kCollisionBenchBalls, -1, 0, &BL1NodePoints[6], &BL1NodePoints[1], 2.0f, 0.0f, 8.0f, 17.0f};
        int32_t charge = 0;
        manager = CreateBL1EnergyManager(boss, &p, &charge);
        for (int i = 0; i < kCollisionBenchBalls && manager != nullptr; ++i) {
            Task* b = CreateBL1EnergyBall(manager, i & 1);
            if (b != nullptr) balls.push_back(b);
        }
    }
    ~CollisionBenchArena() {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        for (const void*& o : Last1DataOverride) o = nullptr;
    }
    void StepWithBoss() {
        CollisionRegister(player);
        BL1MoveBodySpheres(boss);
        CollisionRegister(boss);
        if (BL1BossExtra* x = BL1ExtraOf(boss); x != nullptr && x->weakPoint != nullptr)
            CollisionRegister(x->weakPoint);
        for (Task* b : balls) BL1EnergyBallExec(b);
        CollisionPass();
        benchmark::DoNotOptimize(CollisionGetHitCount(player));
    }
    void StepAlone() {
        CollisionRegister(player);
        CollisionPass();
        benchmark::DoNotOptimize(CollisionGetHitCount(player));
    }
};

void BM_Last1Collision(benchmark::State& state) {
    CollisionBenchArena arena;
    if (arena.boss == nullptr) {
        state.SkipWithError("no boss");
        return;
    }
    SideTimer bossSide, aloneSide;
    for (auto _ : state)
        TimeBothSides(
            bossSide, aloneSide,
            [&] {
                for (int i = 0; i < kCollisionBenchSteps; ++i) arena.StepWithBoss();
            },
            [&] {
                for (int i = 0; i < kCollisionBenchSteps; ++i) arena.StepAlone();
            });
    const double steps = double(state.iterations()) * kCollisionBenchSteps;
    SetSideCounters(state, "boss_us", "arena_us", "boss_over_arena", bossSide, aloneSide, steps, 1e6);
    state.counters["balls"] = double(arena.balls.size());
}
BENCHMARK(BM_Last1Collision)->Unit(benchmark::kMillisecond);

}  // namespace
