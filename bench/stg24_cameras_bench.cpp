// Stage 24's security cameras and sliding containers: one logic step of 64
// objects (32 swaying CAMVs and 32 EECONTs, each with its child: the head
// part or the collision child), in microseconds per step, beside the
// reference in the same loop: 64 range-only objects (CheckRangeOutExec) at
// the same places. Every object stays in range of the player at the middle.
// Counters: cameras_us, range_only_us, cameras_over_range_only and its best.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <list>
#include <vector>

#include "bench/side_timer.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stagecommon/security_cameras.h"
#include "src/stagecommon/sliding_container.h"
#include "src/stagecommon/stage_helpers.h"

namespace {

constexpr int kObjects = 64;

Task* PlaceBenchObject(TaskCallback load, int i, std::list<SetObjectSlot>& slots) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "bench");
    if (t == nullptr) return nullptr;
    t->objectWork->pos = {float(i % 8) * 30.0f - 105.0f, 10.0f, float(i / 8) * 30.0f - 105.0f};
    t->objectWork->scale = {2.0f, 40.0f, 1.5f};
    SetObjectSlot& slot = slots.emplace_back();
    slot.flags = kSetSlotLoaded | kSetSlotActive;
    slot.task = t;
    slot.unloadRangeSquared = kSetUnloadRangeSquared;
    t->setEntry = &slot;
    return t;
}

void StepAll(const std::vector<Task*>& tasks) {
    for (Task* t : tasks) {
        t->exec(t);
        ExecChildTasks(t);
    }
}

void CamerasAndContainers(benchmark::State& state) {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    CollisionResetAll();
    static ObjectWork player{};
    static Task playerTask{};
    playerTask.objectWork = &player;
    PlayerObjectWorks[0] = &player;
    PlayerTasks[0] = &playerTask;
    std::list<SetObjectSlot> slots;
    std::vector<Task*> ours, reference;
    for (int i = 0; i < kObjects; ++i) {
        ours.push_back(PlaceBenchObject(i % 2 == 0 ? &LoadObjectCamV : &LoadObjectSlidingContainer, i, slots));
        reference.push_back(PlaceBenchObject(CheckRangeOutExec, i, slots));
    }
    StepAll(ours);  // the loads
    StepAll(reference);
    CollisionResetAll();
    SideTimer ourTime, referenceTime;
    int64_t steps = 0;
    for (auto _ : state) {
        ++GlobalFrameCounter;
        ++steps;
        const auto t0 = SideTimer::Clock::now();
        StepAll(ours);
        const auto t1 = SideTimer::Clock::now();
        StepAll(reference);
        const auto t2 = SideTimer::Clock::now();
        ourTime.Add(t0, t1);
        referenceTime.Add(t1, t2);
        CollisionResetAll();
    }
    SetSideCounters(state, "cameras_us", "range_only_us", "cameras_over_range_only", ourTime, referenceTime,
                    double(std::max<int64_t>(steps, 1)), 1e6);
    FreeAllTasks();
    SweepDeferredFree(1);
    SweepDeferredFree(1);
    PlayerObjectWorks[0] = nullptr;
    PlayerTasks[0] = nullptr;
}

BENCHMARK(CamerasAndContainers)->Unit(benchmark::kMicrosecond);

}  // namespace
