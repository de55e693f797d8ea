// The walkers' two-player specials at the duel's peak.
//   BM_WalkerSpecialsPeak  the second alternative's 36-shot barrage and a
//                          volley of 16 missiles at the other walker, every
//                          flying shot laying a trail segment a frame, until
//                          the last shot is gone: µs per step, tasks made and
//                          freed per step, the live deferred-free blocks at
//                          the peak; beside ref_step_us, the same number of
//                          empty tasks made and freed per step (CreateTask +
//                          FreeTask of an "exec" task), timed in the same run
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <set>

#include "bench/side_timer.h"
#include "src/figure/walker/walker_gun.h"
#include "src/figure/walker/walker_duel_shots.h"
#include "src/figure/walker/walker_work.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/score.h"

namespace {

using Clock = std::chrono::steady_clock;

const CollisionShape kSpecialsBenchBody = {0, kShapeSphere, 0x07, 0xE0, 0x800420, {0, 0, 0}, 10.0f, 0, 0, 0, 0, 0};

void SpecialsBenchIdle(Task*) {}

void SpecialsBenchQuiet() {
    WalkerCalls.playSound = [](int32_t, uint32_t, int32_t, int32_t) -> uint8_t { return 0; };
    WalkerCalls.playSoundAt = [](const VxVector*, int32_t, uint32_t, int32_t, int32_t) -> uint8_t { return 0; };
    WalkerCalls.playSoundTimed = [](int32_t, uint32_t, int32_t, int32_t, int32_t) -> uint8_t { return 0; };
    WalkerCalls.vibrate = [](int32_t, int32_t, int32_t, int32_t) {};
    WalkerCalls.vibrateDecay = [](int32_t, int32_t, int32_t, int32_t) {};
    WalkerCalls.loopSound = [](int32_t, int32_t, int32_t) {};
    WalkerCalls.playVoice = [](int32_t, int32_t) -> int32_t { return 0; };
}

void SpecialsBenchReset() {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    CollisionResetAll();
    ResetGravity();
    StageEnded = 0;
    StageLogicFrames = 10;
    SequenceState = 0;
    TwoPlayerMode = 1;
    CurrentStage = 10;
    std::memset(ActionButtons, 0, sizeof ActionButtons);
    for (int p = 0; p < kPlayerSlotCount; ++p) {
        PlayerTasks[p] = nullptr;
        PlayerWorks[p] = nullptr;
        PlayerObjectWorks[p] = nullptr;
        PlayerVelocityWorks[p] = nullptr;
    }
    SpecialsBenchQuiet();
}

// A walker of the second alternative at `at` facing `forward`, its six
// launchers about its top.
WalkerWork* SpecialsBenchWalker(int player, VxVector at, VxVector forward) {
    Task* task =
        CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity | kTaskWorkAux, 1, GrimboltWalker, "GrimboltWalker");
    auto* walker = static_cast<WalkerWork*>(CallocTagged(1, sizeof(WalkerWork), "walker specials bench", 1));
    task->userWork = reinterpret_cast<TaskUserWork*>(walker);
    walker->player.playerNumber = static_cast<int8_t>(player);
    walker->player.characterId = kWalkerIdGrimbolt;
    walker->player.kind = kWalkerKindGrimboltAlt;
    task->objectWork->kind = 1;
    task->objectWork->pos = at;
    CollisionInit(task, &kSpecialsBenchBody, 1, 0);
    for (int i = 0; i < kWalkerLaunchers; ++i)
        walker->launcherPoints[i] = {at.x + float(i) * 4.0f - 10.0f, at.y + 25.0f, at.z};
    walker->launchDirection = {forward.x * 0.8f, 0.6f, forward.z * 0.8f};
    WalkerPoint(walker, kWalkerHomingMuzzle) = {at.x, at.y + 20.0f, at.z + forward.z * 6.0f};
    WalkerPoint(walker, kWalkerGunDirection) = forward;
    walker->gunUp = {0, 1, 0};
    PlayerTasks[player] = task;
    PlayerWorks[player] = &walker->player;
    PlayerObjectWorks[player] = task->objectWork;
    PlayerVelocityWorks[player] = task->velocityWork;
    return walker;
}

void SpecialsBenchStep() {
    for (int p = 0; p < 2; ++p) {
        CollisionRegister(PlayerTasks[p]);
        ExecChildTasks(PlayerTasks[p]);
    }
    for (int level = 2; level <= 5; ++level) ExecTaskLevel(level);
    CollisionPass();
    ++StageLogicFrames;
    SweepDeferredFree(0);
}

std::set<Task*> SpecialsBenchLive() {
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

bool SpecialsBenchShotsFlying() {
    Task* first = PlayerTasks[0]->child;
    for (Task* t = first; t != nullptr;) {
        if (t->exec == WalkerMissileExec || t->exec == WalkerBarrageShotWait || t->exec == WalkerBarrageShotExec)
            return true;
        t = t->next;
        if (t == first) break;
    }
    return false;
}

void BM_WalkerSpecialsPeak(benchmark::State& state) {
    SideTimer step, reference;
    double steps = 0, created = 0, freed = 0, peakTasks = 0, peakQueued = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SpecialsBenchReset();
        SpecialsBenchWalker(0, {0, 0, 0}, {0, 0, 1});
        SpecialsBenchWalker(1, {0, 0, 300}, {0, 0, -1});
        WalkerWork* attacker = WalkerOf(PlayerTasks[0]);
        LaunchWalkerBarrage(PlayerTasks[0], 1);
        LaunchWalkerMissiles(PlayerTasks[0], 1, &WalkerPoint(attacker, kWalkerGunDirection),
                             &WalkerPoint(attacker, kWalkerHomingMuzzle));
        std::set<Task*> before = SpecialsBenchLive();
        state.ResumeTiming();
        for (int f = 0; f < 600 && SpecialsBenchShotsFlying(); ++f) {
            const auto a = Clock::now();
            SpecialsBenchStep();
            step.Add(a, Clock::now());
            steps += 1;
            state.PauseTiming();
            std::set<Task*> after = SpecialsBenchLive();
            double made = 0, gone = 0;
            for (Task* t : after)
                if (before.count(t) == 0) made += 1;
            for (Task* t : before)
                if (after.count(t) == 0) gone += 1;
            created += made;
            freed += gone;
            if (double(after.size()) > peakTasks) peakTasks = double(after.size());
            if (double(GameBlocksQueued()) > peakQueued) peakQueued = double(GameBlocksQueued());
            before.swap(after);
            // The reference: as many empty tasks made and freed.
            const int n = int(made > gone ? made : gone);
            const auto r0 = Clock::now();
            for (int i = 0; i < n; ++i) FreeTask(CreateTask(3, SpecialsBenchIdle, "exec"));
            SweepDeferredFree(0);
            reference.Add(r0, Clock::now());
            state.ResumeTiming();
        }
        state.PauseTiming();
        FreeAllTasks();
        SweepDeferredFree(1);
        state.ResumeTiming();
    }
    state.counters["step_us"] = steps > 0 ? step.total * 1e6 / steps : 0.0;
    state.counters["ref_step_us"] = steps > 0 ? reference.total * 1e6 / steps : 0.0;
    state.counters["best_step_us"] = step.best * 1e6;
    state.counters["best_ref_step_us"] = reference.best * 1e6;
    state.counters["made_per_step"] = steps > 0 ? created / steps : 0.0;
    state.counters["freed_per_step"] = steps > 0 ? freed / steps : 0.0;
    state.counters["peak_tasks"] = peakTasks;
    state.counters["peak_queued_blocks"] = peakQueued;
    state.counters["steps"] = steps / double(state.iterations());
    ResetWalkerCalls();
}
BENCHMARK(BM_WalkerSpecialsPeak)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
