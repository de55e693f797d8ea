// Stage 9's platforms and doors, each exec alone on a task placed and loaded
// as the placement manager does, a stand-in player 0 beside it (on it, for
// the platforms), the collision lists emptied every 256 calls as a frame's
// pass would:
//   BM_ElevatorExec       "ELV" travelling (railing and gate up, the wobble,
//                         the spring, the carry records, six shapes), with a
//                         rider; ns per exec
//   BM_LiftExec           "MLIFT" travelling with a rider; ns per exec
//   BM_BridgeExec         "BRIDGE" idle beside an idle elevator (the table
//                         scan every frame); ns per exec
//   BM_RangeCheckAndCollide  the range test and one shape's registration,
//                         the reference for the three above; ns per exec
//   BM_FiveCages          "CAGEB", "CAGEC", "CAGE", "CAGED" and "WALL" open
//                         (closed) and settling on their spring; ns per
//                         batch of five, exec_time the time of one exec
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/platform_bench_field.h"
#include "platform/low_memory.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/enemy_work.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg09/cage.h"
#include "src/stg09/elevator.h"
#include "src/stg09/stg09_data.h"

namespace {

constexpr int kStg09BenchSlots = 8;

// The field: an empty task list, the land's buffers, a solid collision
// object for the three platforms and player 0 at the origin.
class Stg09PlatformField {
public:
    // A placement's task (object and aux work, a slot that keeps it) at
    // `at`, run through its loader.
    Task* Place(TaskCallback load, VxVector at, VxVector scale = {0, 0, 0}, VxAngle3 ang = {0, 0, 0},
                uint8_t saved = 0) {
        SetObjectSlot& slot = slots_[used_++ % kStg09BenchSlots];
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, load, "stage 9 object");
        slot = SetObjectSlot{};
        slot.flags = kSetSlotLoaded | kSetSlotActive;
        slot.unloadRangeSquared = kSetUnloadRangeSquared;
        slot.savedByte = saved;
        slot.task = t;
        t->setEntry = &slot;
        t->objectWork->pos = at;
        t->objectWork->scale = scale;
        t->objectWork->ang = ang;
        t->exec(t);
        return t;
    }
    // Player 0 standing on the task.
    void StandOn(Task* t) {
        field_.Player()->objectWork->flags |= kPlayerFlagOnGround;
        field_.PlayerRecord().objectUnder = t;
    }

private:
    SetObjectSlot slots_[kStg09BenchSlots]{};
    int used_ = 0;
    // Last: destroyed first, freeing the tasks while their slots stand.
    PlatformBenchField<Stg09DataOverride, ElevatorTable> field_{
        size_t(Stg09Data::ElevatorSolid), size_t(Stg09Data::LiftSolid), size_t(Stg09Data::BridgeSolid)};
};

// Runs `exec` on the task once an iteration, emptying the collision lists
// every 256 calls and putting a moving platform back where it started, so
// that it stays in range.
void Stg09RunExec(benchmark::State& state, TaskCallback exec, Task* t) {
    const VxVector start = t->objectWork->pos;
    uint32_t n = 0;
    for (auto _ : state) {
        exec(t);
        if ((++n & 0xFF) == 0) {
            CollisionResetAll();
            t->objectWork->pos = start;
        }
        benchmark::DoNotOptimize(t->objectWork->pos);
    }
}

void BM_ElevatorExec(benchmark::State& state) {
    Stg09PlatformField field;
    // A target out of reach: the car keeps travelling.
    Task* t = field.Place(&ElevatorLoad, {0, 0, 0}, {0, 1.0e7f, 0});
    ElevatorWork* w = ElevatorWorkOf(t);
    t->objectWork->nextAction = kPlatformTravelling;
    w->railing = w->gate = 0.0f;
    field.StandOn(t);
    Stg09RunExec(state, &ElevatorExec, t);
}
BENCHMARK(BM_ElevatorExec);

void BM_LiftExec(benchmark::State& state) {
    Stg09PlatformField field;
    Task* t = field.Place(&LiftLoad, {0, 0, 0}, {1.0e7f, 0, 0});
    t->objectWork->nextAction = kPlatformTravelling;
    field.StandOn(t);
    Stg09RunExec(state, &LiftExec, t);
}
BENCHMARK(BM_LiftExec);

void BM_BridgeExec(benchmark::State& state) {
    Stg09PlatformField field;
    field.Place(&ElevatorLoad, {-140, 100, 0}, {-140, 300, 0});
    // Player 0 on the bridge's -x side: it wants to move but does not go.
    Task* t = field.Place(&BridgeLoad, {60, 0, 0});
    Stg09RunExec(state, &BridgeExec, t);
}
BENCHMARK(BM_BridgeExec);

void BM_RangeCheckAndCollide(benchmark::State& state) {
    Stg09PlatformField field;
    Task* t = field.Place(&EmptyFunction, {0, 0, 0});
    static const CollisionShape sphere = {0, kShapeSphere, 0x77, 0, 0, {0, 0, 0}, 8.5f, 0, 0, 0, 0, 0};
    CollisionInit(t, &sphere, 1, 4);
    Stg09RunExec(state, &RangeCheckAndCollide, t);
}
BENCHMARK(BM_RangeCheckAndCollide);

void BM_FiveCages(benchmark::State& state) {
    Stg09PlatformField field;
    struct Door {
        TaskCallback load, exec;
    } const doors[5] = {{&CageBLoad, &CageBExec},
                        {&CageCLoad, &CageCExec},
                        {&CageLoad, &CageExec},
                        {&CageDLoad, &CageDExec},
                        {&WallLoad, &WallExec}};
    Task* tasks[5] = {};
    for (int i = 0; i < 5; ++i) {
        // Remembered open (the gate closed): each springs from its saved
        // place; a kick each 64 frames keeps the springs moving.
        tasks[i] = field.Place(doors[i].load, {float(i) * 100.0f, 0, 50}, {4, 0, 0}, {0, 0, 1}, 1);
    }
    uint32_t n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) doors[i].exec(tasks[i]);
        if ((++n & 0x3F) == 0) {
            for (Task* t : tasks) CageDoorWorkOf(t)->doorSpeed += 2.0f;
            CollisionResetAll();
        }
        benchmark::DoNotOptimize(CageDoorWorkOf(tasks[0])->doorOffset);
    }
    // The time of one exec (shown in seconds with an SI prefix).
    state.counters["exec_time"] =
        benchmark::Counter(5.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FiveCages);

}  // namespace
