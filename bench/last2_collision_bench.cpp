// The second final boss arena's collision per logic step (µs): the boss's 34
// body shapes moved onto their node points and registered with the weak
// point, the 80 bombs of the large volley registered round the player (all
// within the 100 in which a bomb collides), and the pass with both super
// forms' bodies; beside it, in the same run, the pass with the players alone
// (the arena without the boss, the reference). Counters: boss_us and
// arena_us (µs per step), boss_over_arena (their ratio, also from the
// fastest iteration of each side), bombs (the bombs registered), shapes (the
// boss's).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/side_timer.h"
#include "src/boss/last2/last2_attack.h"
#include "src/boss/last2/last2_body.h"
#include "src/boss/last2/last2_data.h"
#include "src/boss/last2/last2_manager.h"
#include "src/boss/last2/last2_weak.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"
#include "tests/support/low_object.h"

namespace {

constexpr int kBL2CollisionBenchSteps = 100;

struct BL2CollisionBenchArena {
    lowtest::LowVector<uint32_t> motions = lowtest::LowVector<uint32_t>(4, 0u);
    PlayersManagerWork manager{};
    Task* players[2] = {};
    Task* boss = nullptr;
    std::vector<Task*> bombs;

    BL2CollisionBenchArena() {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        ObjectFreezeFlag = 0;
        PlayersManager = &manager;
        static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 5, 0}, 5, 0, 0, 0, 0, 0};
        for (int p = 0; p < 2; ++p) {
            players[p] = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
            CollisionInit(players[p], &body, 1, 0);
            players[p]->objectWork->pos = {0.0f, 20.0f, p == 0 ? 150.0f : -150.0f};
            PlayerObjectWorks[p] = players[p]->objectWork;
        }
        Last2DataOverride[int(Last2Data::BodyMotions)] = motions.data();
        boss = CreateLastBoss2();
        if (boss == nullptr) return;
        // The node points round the body, as a draw would leave them.
        for (int k = 0; k < kBL2NodePointCount; ++k) {
            const float a = float(k) * 0.3927f;
            BL2NodePoints[k] = {80.0f * std::cos(a), 40.0f * std::sin(2.0f * a), 80.0f * std::sin(a)};
        }
        if (LastBoss2Work* x = LastBoss2WorkOf(boss); x != nullptr && x->weakPoint != nullptr)
            ArmWeakPoint(x->weakPoint, 0);
        Task* volley = CreateBombVolley(boss, 2);
        if (volley == nullptr) return;
        BombVolleyExec(volley);
        const VxVector at = players[0]->objectWork->pos;
        for (Task* b : BL2BombSlots) {
            if (b == nullptr || b->objectWork == nullptr) continue;
            const int i = int(bombs.size());
            const float a = float(i) * 0.61f, r = 10.0f + float(i % 9) * 10.0f;
            b->objectWork->pos = {at.x + r * std::cos(a), at.y + float(i % 5) * 8.0f - 16.0f, at.z + r * std::sin(a)};
            CollisionEnableShape(b, 0);
            bombs.push_back(b);
        }
    }
    ~BL2CollisionBenchArena() {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (ObjectWork*& o : PlayerObjectWorks) o = nullptr;
        for (const void*& o : Last2DataOverride) o = nullptr;
        PlayersManager = nullptr;
    }
    void StepWithBoss() {
        for (Task* p : players) CollisionRegister(p);
        LastBoss2MoveShapes(boss);
        if (LastBoss2Work* x = LastBoss2WorkOf(boss); x != nullptr && x->weakPoint != nullptr)
            CollisionRegister(x->weakPoint);
        for (Task* b : bombs) CollisionRegister(b);
        CollisionPass();
        benchmark::DoNotOptimize(CollisionGetHitCount(players[0]));
    }
    void StepAlone() {
        for (Task* p : players) CollisionRegister(p);
        CollisionPass();
        benchmark::DoNotOptimize(CollisionGetHitCount(players[0]));
    }
};

void BM_Last2Collision(benchmark::State& state) {
    BL2CollisionBenchArena arena;
    if (arena.boss == nullptr) {
        state.SkipWithError("no boss");
        return;
    }
    SideTimer bossSide, aloneSide;
    for (auto _ : state)
        TimeBothSides(
            bossSide, aloneSide,
            [&] {
                for (int i = 0; i < kBL2CollisionBenchSteps; ++i) arena.StepWithBoss();
            },
            [&] {
                for (int i = 0; i < kBL2CollisionBenchSteps; ++i) arena.StepAlone();
            });
    const double steps = double(state.iterations()) * kBL2CollisionBenchSteps;
    SetSideCounters(state, "boss_us", "arena_us", "boss_over_arena", bossSide, aloneSide, steps, 1e6);
    state.counters["bombs"] = double(arena.bombs.size());
    state.counters["shapes"] = double(arena.boss->objectWork->collision->shapeCount);
}
BENCHMARK(BM_Last2Collision)->Unit(benchmark::kMillisecond);

}  // namespace
