// One step of a duel control task, nanoseconds a step, on bare player
// records (no character tasks run):
//   BM_SprinterRingStep     the sprinters' ring control circling the hero
//   BM_SprinterCourseStep   the sprinters' course control running beside the
//                           hero with speed matching
//   BM_WalkerYardStep       the walkers' yard control approaching the hero
//   BM_WalkerDomeStep       the walkers' dome control circling the hero
//   BM_Stage33ControlStep   the reference: the stage-33 duel's control in its
//                           approach state, in the same run
#include <benchmark/benchmark.h>

#include <cstring>

#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/walker_record.h"
#include "src/stagecommon/duel_pad.h"
#include "src/stagecommon/road_lights.h"
#include "src/stagecommon/sprinter_duel_control.h"
#include "src/stagecommon/walker_duel_control.h"
#include "src/stagecommon/walker_duel_stage.h"
#include "src/stg33/control_velisse.h"

namespace {

struct BenchFighters {
    ObjectWork objects[2]{};
    PlayerWork works[2]{};
    PlayerVelocityWork velocities[2]{};
    // Both fighters on the ground 80 apart, running faster than their
    // threshold, the opponent facing away (no opening).
    void Install(float floor, float ahead) {
        for (int p = 0; p < 2; ++p) {
            objects[p] = ObjectWork{};
            works[p] = PlayerWork{};
            works[p].playerNumber = int8_t(p);
            works[p].physics.runSpeed = 2.3f;
            works[p].probes[0].floorHeight = floor;
            works[p].localSpeed = {4.0f, 0.0f, 0.0f};
            objects[p].flags = 1;
            PlayerObjectWorks[p] = &objects[p];
            PlayerWorks[p] = &works[p];
            PlayerVelocityWorks[p] = &velocities[p];
            PlayerTasks[p] = nullptr;
        }
        works[1].characterId = 1;
        works[1].kind = 1;
        objects[0].pos = {0.0f, floor, -40.0f};
        objects[1].pos = {ahead, floor, 40.0f};
        objects[1].ang.y = DuelSteerAngle(objects[1].pos, objects[0].pos) + 0x8000;
        SequenceState = 16;
        StageFrameCounter = 1;
        WorldFreeze = 0;
        PlayHoldFlag = 0;
        StageEnded = 0;
    }
};

void RunSprinter(benchmark::State& state, const SprinterDuelStage& stage, int8_t fightState, float floor, float ahead) {
    InstallAllocatorTable();
    FreeAllTasks();
    static BenchFighters fighters;
    fighters.Install(floor, ahead);
    Task* task = CreateSprinterDuelControl(stage, nullptr);
    DuelControlWork* c = DuelControlWorkOf(task);
    if (c == nullptr) {
        state.SkipWithError("no control task");
        return;
    }
    for (auto _ : state) {
        c->state = fightState;
        c->count = 5;
        c->timer = 30000;
        fighters.works[1].localSpeed = {4.0f, 0.0f, 0.0f};
        task->exec(task);
        benchmark::DoNotOptimize(AnalogInput[1]);
        ++StageFrameCounter;
    }
    FreeAllTasks();
    SweepDeferredFree(1);
}

void BM_SprinterRingStep(benchmark::State& state) {
    RunSprinter(state, kSprinterDuelRing, kRingCircle, kRingFloor, 0.0f);
}
BENCHMARK(BM_SprinterRingStep)->Unit(benchmark::kNanosecond);

void BM_SprinterCourseStep(benchmark::State& state) {
    RunSprinter(state, kSprinterDuelCourse, kCourseBeside, 0.0f, 100.0f);
}
BENCHMARK(BM_SprinterCourseStep)->Unit(benchmark::kNanosecond);

// Two walker records, the fox pilot's for the user and the scientist's for the
// opponent, 120 apart on the stage's floor, the opponent facing away.
struct BenchWalkers {
    ObjectWork objects[2]{};
    WalkerWork walkers[2]{};
    void Install(const WalkerDuelStage& stage) {
        for (int p = 0; p < 2; ++p) {
            objects[p] = ObjectWork{};
            walkers[p] = WalkerWork{};
            walkers[p].player.playerNumber = int8_t(p);
            walkers[p].player.health = 10.0f;
            objects[p].flags = 1;
            PlayerObjectWorks[p] = &objects[p];
            PlayerWorks[p] = &walkers[p].player;
            PlayerTasks[p] = nullptr;
        }
        walkers[0].player.characterId = 6;
        walkers[1].player.characterId = 7;
        objects[0].pos = {stage.reference.x - 60.0f, stage.reference.y, stage.reference.z};
        objects[1].pos = {stage.reference.x + 60.0f, stage.reference.y, stage.reference.z};
        objects[1].ang.y = DuelSteerAngle(objects[0].pos, objects[1].pos);
        CurrentStage = stage.arena == WalkerArena::Box ? 20 : 29;
        SequenceState = 16;
        StageFrameCounter = 1;
        WorldFreeze = 0;
        PlayHoldFlag = 0;
        StageEnded = 0;
    }
};

void RunWalker(benchmark::State& state, const WalkerDuelStage& stage, int8_t fightState) {
    InstallAllocatorTable();
    FreeAllTasks();
    static BenchWalkers walkers;
    walkers.Install(stage);
    Task* task = CreateWalkerDuelControl(stage, nullptr);
    WalkerDuelControlWork* w = WalkerDuelControlWorkOf(task);
    if (w == nullptr) {
        state.SkipWithError("no control task");
        return;
    }
    for (auto _ : state) {
        w->state = fightState;
        w->count = 5;
        w->timer = 30000;
        task->exec(task);
        benchmark::DoNotOptimize(AnalogInput[1]);
        ++StageFrameCounter;
    }
    FreeAllTasks();
    SweepDeferredFree(1);
    CurrentStage = 0;
}

void BM_WalkerYardStep(benchmark::State& state) { RunWalker(state, kWalkerDuelYard, kYardApproach); }
BENCHMARK(BM_WalkerYardStep)->Unit(benchmark::kNanosecond);

void BM_WalkerDomeStep(benchmark::State& state) { RunWalker(state, kWalkerDuelDome, kDomeCircle); }
BENCHMARK(BM_WalkerDomeStep)->Unit(benchmark::kNanosecond);

void BM_Stage33ControlStep(benchmark::State& state) {
    InstallAllocatorTable();
    FreeAllTasks();
    static BenchFighters fighters;
    fighters.Install(-340.0f, 0.0f);
    Task* task = CreateTask(0, &ControlVelisse, "ControlVelisse");
    auto* c = task != nullptr ? static_cast<DuelControl*>(CallocTagged(1, sizeof(DuelControl), "bench", 1)) : nullptr;
    if (c == nullptr) {
        state.SkipWithError("no control task");
        return;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(c);
    for (auto _ : state) {
        c->state = kDuelApproach;
        c->stateFrames = 5;
        c->cycleFrames = 5;
        task->exec(task);
        benchmark::DoNotOptimize(AnalogInput[1]);
        ++StageFrameCounter;
    }
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_Stage33ControlStep)->Unit(benchmark::kNanosecond);

}  // namespace
