// Stage 25's chambers: sandglasses and doors running, beside a reference in
// the same run, the two sides timed in turn within every iteration:
//   BM_Stg25SandglassesAndDoors  32 placed sandglasses running (their cap
//                                and body children, ticks and the registry
//                                scan for the key's leader), and the doors
//                                of their keys; beside 64 placeholder
//                                objects (the range test alone);
//                                step_us, plain_us, step_over_plain(_best)
//                                per step. The collision lists are emptied
//                                between steps (untimed), as a frame's pass
//                                would.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "bench/side_timer.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/stagecommon/object_list.h"
#include "src/stg25/o_sandglass.h"
#include "src/stg25/o_timed_door.h"

namespace {

constexpr int kSandglasses = 32;
constexpr int kReferenceObjects = 64;

class ChamberField {
public:
    // A placed task, kept loaded, its loader run once.
    Task* Place(TaskCallback load, VxVector at, VxAngle3 ang, uint32_t works) {
        SetObjectSlot& slot = slots_.emplace_back();
        Task* t = CreateTaskWithWorks(works, 2, load, "chamber object");
        if (t == nullptr) return nullptr;
        slot.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
        slot.task = t;
        t->setEntry = &slot;
        t->objectWork->pos = at;
        t->objectWork->ang = ang;
        return t;
    }
    void Clear() {
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.clear();
    }

private:
    std::deque<SetObjectSlot> slots_;
};

// One object's exec and its children's, as the level pass runs them.
void Run(Task* t) {
    if (t->exec != nullptr) t->exec(t);
    ExecChildTasks(t);
}

// 32 sandglasses, keys 0 to 15 two each, flipped into their run (a run time
// the bench never reaches).
std::vector<Task*> MakeSandglasses(ChamberField& field) {
    std::vector<Task*> out;
    for (int i = 0; i < kSandglasses; ++i) {
        Task* t = field.Place(&ObjectSandglass, {float(i % 8) * 40.0f, 0.0f, float(i / 8) * 40.0f}, {0, 0, i % 16},
                              kTaskWorkObject | kTaskWorkVelocity | kTaskWorkAux);
        if (t == nullptr) return {};
        t->objectWork->scale.x = 1.0e9f;
        Run(t);
        Run(t);
        SandglassWork* w = GetSandglassWork(t);
        if (w == nullptr) return {};
        w->requestedState = kSandglassRun;
        out.push_back(t);
    }
    return out;
}

void BM_Stg25SandglassesAndDoors(benchmark::State& state) {
    InstallAllocatorTable();
    ChamberField field;
    field.Clear();
    CollisionResetAll();
    std::vector<Task*> runners = MakeSandglasses(field);
    if (runners.size() != size_t(kSandglasses)) return state.SkipWithError("the sandglasses were not made");
    // 32 doors, two of each key, loaded and following their sandglasses.
    for (int i = 0; i < kSandglasses; ++i) {
        Task* t = field.Place(&ObjectTimedDoor, {float(i % 8) * 40.0f, 0.0f, 200.0f + float(i / 8) * 40.0f},
                              {i % 4, 0, i % 16}, kTaskWorkObject | kTaskWorkVelocity | kTaskWorkAux);
        if (t == nullptr) return state.SkipWithError("the doors were not made");
        Run(t);
        if (t->exec != &stg25::ObjectDoorExec) return state.SkipWithError("a door did not load");
        runners.push_back(t);
    }
    std::vector<Task*> reference;
    for (int i = 0; i < kReferenceObjects; ++i) {
        Task* t = field.Place(&PlaceholderObjectExec, {float(i) * 10.0f, 0.0f, 0.0f}, {0, 0, 0}, kTaskWorkObject);
        if (t == nullptr) return state.SkipWithError("the placeholders were not made");
        reference.push_back(t);
    }
    SideTimer step, plain;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto t0 = SideTimer::Clock::now();
        for (Task* t : runners) Run(t);
        const auto t1 = SideTimer::Clock::now();
        for (Task* t : reference) Run(t);
        const auto t2 = SideTimer::Clock::now();
        step.Add(t0, t1);
        plain.Add(t1, t2);
        state.PauseTiming();
        CollisionResetAll();
        state.ResumeTiming();
        ++frames;
    }
    const double n = frames > 0 ? double(frames) : 1.0;
    state.counters["objects"] = double(runners.size());
    SetSideCounters(state, "step_us", "plain_us", "step_over_plain", step, plain, n, 1e6);
    field.Clear();
}
BENCHMARK(BM_Stg25SandglassesAndDoors)->Unit(benchmark::kMicrosecond);

}  // namespace
