// Stage 11's platforms, a pass over N of them as a frame runs their execs,
// each task placed and loaded as the placement manager does, a stand-in
// player 0 among them, the collision lists emptied after every pass as a
// frame's collision pass would:
//   BM_Stg11PlatformPass/N   N platforms in turn "ELV", "MLIFT" and "BRIDGE",
//                            the elevators and lifts travelling (gates up,
//                            the four-term wave, the spring, the rider
//                            entries, the land entry moved, the railing
//                            cubes), the bridges idle beside the elevators
//                            (the registry scan); the time of a pass, and the
//                            collision shapes and land entries per frame
//   BM_Stg11ReferencePass/N  N tasks of the range test and one sphere's
//                            registration, the reference in the same run
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "bench/platform_bench_field.h"
#include "platform/low_memory.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/enemy_work.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg11/platforms.h"
#include "src/stg11/stg11_data.h"

namespace {

class Stg11PlatformField {
public:
    Task* Place(TaskCallback load, VxVector at, VxVector scale = {0, 0, 0}) {
        SetObjectSlot& slot = slots_.emplace_back();
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, load, "stage 11 platform");
        slot.flags = kSetSlotLoaded | kSetSlotActive;
        slot.unloadRangeSquared = 1.0e12f;
        slot.task = t;
        t->setEntry = &slot;
        t->objectWork->pos = at;
        t->objectWork->scale = scale;
        t->exec(t);
        return t;
    }

private:
    std::deque<SetObjectSlot> slots_;  // a deque: the tasks keep pointers to their slots
    // Last: destroyed first, freeing the tasks while their slots stand.
    PlatformBenchField<Stg11DataOverride, ElevatorRegistry> field_{
        size_t(Stg11Data::ElevatorLand), size_t(Stg11Data::LiftLand), size_t(Stg11Data::BridgeLand)};
};

struct PlacedExec {
    Task* task;
    TaskCallback exec;
    VxVector start;
};

// Runs one pass over the tasks an iteration; every 256 passes the moving ones
// go back to where they started (they stay in reach of their targets).
void RunPasses(benchmark::State& state, std::vector<PlacedExec>& placed) {
    uint32_t n = 0;
    int64_t shapes = 0;
    for (auto _ : state) {
        for (PlacedExec& p : placed) p.exec(p.task);
        shapes = 0;
        for (const PlacedExec& p : placed)
            if (p.task->objectWork->collision != nullptr) shapes += p.task->objectWork->collision->shapeCount;
        shapes += LandDynamicCount;
        CollisionResetAll();
        if ((++n & 0xFF) == 0)
            for (PlacedExec& p : placed) p.task->objectWork->pos = p.start;
        benchmark::DoNotOptimize(placed.front().task->objectWork->pos);
    }
    state.counters["shapes_per_frame"] = double(shapes);
    // The time of one pass (shown in seconds with an SI prefix: "u" for us).
    state.counters["pass_time"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Stg11PlatformPass(benchmark::State& state) {
    const int count = int(state.range(0));
    Stg11PlatformField field;
    std::vector<PlacedExec> placed;
    for (int i = 0; i < count; ++i) {
        const VxVector at = {float(i) * 100.0f, 0.0f, 0.0f};
        Task* t = nullptr;
        TaskCallback exec = nullptr;
        switch (i % 3) {
            case 0:
                // A far target: the elevator keeps travelling, its gates up.
                t = field.Place(&ObjectElv, at, {at.x, 1.0e6f, 0.0f});
                exec = &ElevatorExec11;
                t->objectWork->nextAction = kPlatformTravelling;
                ElevatorWorkOf11(t)->gate1 = ElevatorWorkOf11(t)->gate2 = 0.0f;
                break;
            case 1:
                t = field.Place(&ObjectMLift, at, {0.0f, 1.0e6f, 0.0f});
                exec = &LiftExec11;
                t->objectWork->nextAction = kPlatformTravelling;
                break;
            default:
                t = field.Place(&ObjectBridge11, at);
                exec = &BridgeExec11;
                break;
        }
        placed.push_back({t, exec, t->objectWork->pos});
    }
    RunPasses(state, placed);
}
BENCHMARK(BM_Stg11PlatformPass)->Arg(3)->Arg(12)->Arg(48);

void BM_Stg11ReferencePass(benchmark::State& state) {
    const int count = int(state.range(0));
    Stg11PlatformField field;
    std::vector<PlacedExec> placed;
    static const CollisionShape sphere = {0, kShapeSphere, 0x77, 0, 0, {0, 0, 0}, 8.5f, 0, 0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
        Task* t = field.Place(&EmptyFunction, {float(i) * 100.0f, 0.0f, 0.0f});
        CollisionInit(t, &sphere, 1, 4);
        placed.push_back({t, &RangeCheckAndCollide, t->objectWork->pos});
    }
    RunPasses(state, placed);
}
BENCHMARK(BM_Stg11ReferencePass)->Arg(3)->Arg(12)->Arg(48);

}  // namespace
