// The walker's lock-on and homing shots.
//   BM_WalkerLockSearch  one lock-on scan over 256 candidates (the previous
//                        step's full class-2 and class-3 lists, every one in
//                        the beam and acceptable): µs per search, beside
//                        ref_us (the squared distances of the same 256 centres
//                        in a plain loop, timed in the same run)
//   BM_WalkerHomingDuel  two walkers each releasing 32 homing shots with their
//                        trails, among a 48-puff burst every 8 frames, until
//                        every shot has arrived: µs per frame, tasks created
//                        and freed per frame, and µs per CreateTask + FreeTask
//                        pair beside ref_pair_us (AllocTagged + FreeTagged of a
//                        task's size, timed in the same run)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <set>
#include <vector>

#include "src/land/c_colli.h"
#include "src/enemy/enemy.h"
#include "src/figure/commoneffect/powder.h"
#include "src/figure/walker/walker_bonus.h"
#include "src/figure/walker/walker_gun.h"
#include "src/figure/walker/walker_work.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

void TargetExec(Task* task) { CollisionRegister(task); }
void Idle(Task*) {}

const CollisionShape kBody = {0, kShapeSphere, 0x07, 0xE0, 0x800420, {0, 0, 0}, 10.0f, 0, 0, 0, 0, 0};
const CollisionShape kTarget = {0, kShapeSphere, 0x70, 0x00, 0x000400, {0, 0, 0}, 5.0f, 0, 0, 0, 0, 0};

void Quiet() {
    WalkerCalls.playSound = [](int32_t, uint32_t, int32_t, int32_t) -> uint8_t { return 0; };
    WalkerCalls.playSoundAt = [](const VxVector*, int32_t, uint32_t, int32_t, int32_t) -> uint8_t { return 0; };
    WalkerCalls.playSoundTimed = [](int32_t, uint32_t, int32_t, int32_t, int32_t) -> uint8_t { return 0; };
    WalkerCalls.vibrate = [](int32_t, int32_t, int32_t, int32_t) {};
    WalkerCalls.playVoice = [](int32_t, int32_t) -> int32_t { return 0; };
    WalkerCalls.showTechniqueScore = [](int32_t) {};
}

void Reset() {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    CollisionResetAll();
    ResetGravity();
    StageEnded = 0;
    StageLogicFrames = 10;
    TwoPlayerMode = 0;
    std::memset(ActionButtons, 0, sizeof ActionButtons);
    for (int p = 0; p < kPlayerSlotCount; ++p) {
        PlayerTasks[p] = nullptr;
        PlayerWorks[p] = nullptr;
        PlayerObjectWorks[p] = nullptr;
        PlayerVelocityWorks[p] = nullptr;
    }
    Quiet();
}

// A walker at `at` facing `forward` (sight 10 up, 800-unit aim line).
WalkerWork* MakeWalker(int player, VxVector at, VxVector forward) {
    Task* task =
        CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity | kTaskWorkAux, 1, GrimboltWalker, "GrimboltWalker");
    auto* walker = static_cast<WalkerWork*>(CallocTagged(1, sizeof(WalkerWork), "walker bench", 1));
    task->userWork = reinterpret_cast<TaskUserWork*>(walker);
    walker->player.playerNumber = static_cast<int8_t>(player);
    walker->player.characterId = kWalkerIdGrimbolt;
    walker->player.kind = kWalkerIdGrimbolt;
    task->objectWork->kind = 1;
    task->objectWork->pos = at;
    CollisionInit(task, &kBody, 1, 0);
    auto plus = [&](float up, float ahead) {
        return VxVector{at.x + forward.x * ahead, at.y + up, at.z + forward.z * ahead};
    };
    WalkerPoint(walker, kWalkerSightOrigin) = plus(10, 0);
    WalkerPoint(walker, kWalkerAimLine) = {forward.x * 800, 0, forward.z * 800};
    WalkerPoint(walker, kWalkerBulletMuzzle) = plus(10, 8);
    WalkerPoint(walker, kWalkerBulletDirection) = forward;
    WalkerPoint(walker, kWalkerHomingMuzzle) = plus(12, 4);
    WalkerPoint(walker, kWalkerGunDirection) = forward;
    walker->gunUp = {0, 1, 0};
    PlayerTasks[player] = task;
    PlayerWorks[player] = &walker->player;
    PlayerObjectWorks[player] = task->objectWork;
    PlayerVelocityWorks[player] = task->velocityWork;
    return walker;
}

Task* MakeTarget(VxVector at, int collisionClass) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, TargetExec, "target");
    task->objectWork->pos = at;
    CollisionInit(task, &kTarget, 1, collisionClass);
    AllocEnemyWork(task);
    task->destructor = EnemyDestructor;
    return task;
}

void Step(int walkers) {
    for (int p = 0; p < walkers; ++p) {
        WalkerWork* walker = WalkerOf(PlayerTasks[p]);
        walker->aimActive = 0;
        walker->launchPulse = 0;
        walker->locksOut = 0;
        WalkerRunGun(PlayerTasks[p], PlayerObjectWorks[p], PlayerVelocityWorks[p], walker);
        CollisionRegister(PlayerTasks[p]);
        ExecChildTasks(PlayerTasks[p]);
    }
    for (int level = 2; level <= 5; ++level) ExecTaskLevel(level);
    CollisionPass();
    ++StageLogicFrames;
    SweepDeferredFree(0);
}

std::set<Task*> LiveTasks() {
    std::set<Task*> out;
    auto ring = [&](Task* first, auto&& self) -> void {
        for (Task* t = first; t != nullptr;) {
            out.insert(t);
            if (t->child != nullptr) self(t->child, self);
            t = t->next;
            if (t == first) break;
        }
    };
    for (int level = 0; level < kTaskLevelCount - 1; ++level) ring(TaskLevelHeads[level], ring);
    return out;
}

void BM_WalkerLockSearch(benchmark::State& state) {
    Reset();
    WalkerWork* walker = MakeWalker(0, {0, 0, 0}, {0, 0, 1});
    std::vector<VxVector> centres;
    for (int i = 0; i < 256; ++i) {
        const VxVector at{static_cast<float>(i % 8) - 4.0f, 10.0f, 60.0f + static_cast<float>(i)};
        MakeTarget(at, i < 128 ? 2 : 3);
        centres.push_back(at);
    }
    Step(1);  // the lists of the previous step hold all 256
    walker->aimActive = 1;
    double refUs = 0;
    int64_t searches = 0;
    volatile float sink = 0;
    for (auto _ : state) {
        float s2 = 0, s3 = 0;
        Task* a = WalkerFindLockTarget(CollisionGetPrevClassCount(0), CollisionGetPrevClassList(0), walker, &s2);
        Task* b = WalkerFindLockTarget(CollisionGetPrevClassCount(1), CollisionGetPrevClassList(1), walker, &s3);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        ++searches;
        state.PauseTiming();
        const auto r0 = Clock::now();
        const VxVector& p = WalkerPoint(walker, kWalkerSightOrigin);
        float best = 1e8f;
        for (const VxVector& c : centres) {
            const float dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
            const float d2 = dx * dx + dy * dy + dz * dz;
            if (d2 < best) best = d2;
        }
        sink = best;
        refUs += Micros(r0, Clock::now());
        state.ResumeTiming();
    }
    (void)sink;
    state.counters["ref_us"] = searches > 0 ? refUs / double(searches) : 0.0;
    state.counters["candidates"] = CollisionGetPrevClassCount(0) + CollisionGetPrevClassCount(1);
    FreeAllTasks();
    SweepDeferredFree(1);
    ResetWalkerCalls();
}
BENCHMARK(BM_WalkerLockSearch)->Unit(benchmark::kMicrosecond);

void BM_WalkerHomingDuel(benchmark::State& state) {
    double frameUs = 0, created = 0, freed = 0, frames = 0, pairUs = 0, refPairUs = 0, pairs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Reset();
        MakeWalker(0, {0, 0, 0}, {0, 0, 1});
        MakeWalker(1, {400, 0, 0}, {0, 0, -1});
        for (int i = 0; i < 32; ++i) {
            MakeTarget({static_cast<float>(i % 4) - 2.0f, 10.0f, 60.0f + 9.0f * static_cast<float>(i)}, 2);
            MakeTarget({402.0f - static_cast<float>(i % 4), 10.0f, -60.0f - 9.0f * static_cast<float>(i)}, 2);
        }
        Step(2);
        for (int p = 0; p < 2; ++p) ActionButtons[p] = {0, 0, 0, 0, 1, 1, 0, 0};
        Step(2);
        for (int p = 0; p < 2; ++p) ActionButtons[p].actionPressed = 0;
        for (int f = 0; f < 32 * 8 + 8; ++f) Step(2);  // 32 locks each
        for (int p = 0; p < 2; ++p) ActionButtons[p].actionHeld = 0;
        state.ResumeTiming();
        std::set<Task*> before = LiveTasks();
        for (int f = 0; f < 600; ++f) {
            if (f % 8 == 0) {
                const VxVector at{200, 5, static_cast<float>(f % 64)}, still{0, 0, 0};
                CreatePowder(&at, 48, &still, 0);
            }
            const auto a = Clock::now();
            Step(2);
            frameUs += Micros(a, Clock::now());
            frames += 1;
            state.PauseTiming();
            std::set<Task*> after = LiveTasks();
            for (Task* t : after)
                if (before.count(t) == 0) created += 1;
            for (Task* t : before)
                if (after.count(t) == 0) freed += 1;
            before.swap(after);
            const bool busy =
                WalkerOf(PlayerTasks[0])->releasedLocks > 0 || WalkerOf(PlayerTasks[1])->releasedLocks > 0;
            state.ResumeTiming();
            if (!busy) break;
        }
        state.PauseTiming();
        // The allocator's pair cost with the duel's blocks still held.
        const auto p0 = Clock::now();
        for (int i = 0; i < 1000; ++i) FreeTask(CreateTask(3, Idle, "exec"));
        const auto p1 = Clock::now();
        for (int i = 0; i < 1000; ++i) FreeTagged(AllocTagged(sizeof(Task), "walker bench", 2), "walker bench", 3);
        const auto p2 = Clock::now();
        pairUs += Micros(p0, p1);
        refPairUs += Micros(p1, p2);
        pairs += 1000;
        FreeAllTasks();
        SweepDeferredFree(1);
        state.ResumeTiming();
    }
    state.counters["frame_us"] = frames > 0 ? frameUs / frames : 0.0;
    state.counters["created_per_frame"] = frames > 0 ? created / frames : 0.0;
    state.counters["freed_per_frame"] = frames > 0 ? freed / frames : 0.0;
    state.counters["frames"] = frames;
    state.counters["pair_us"] = pairs > 0 ? pairUs / pairs : 0.0;
    state.counters["ref_pair_us"] = pairs > 0 ? refPairUs / pairs : 0.0;
    ResetWalkerCalls();
}
BENCHMARK(BM_WalkerHomingDuel)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
