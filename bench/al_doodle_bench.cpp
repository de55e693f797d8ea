// A garden frame's doodles and flower rings, beside as many empty tasks
// (timed in the same run):
//   BM_DoodlesAndFlowerRings  100 doodles (the most the garden makes) in a
//                             10 x 10 grid with ten drawers' fields among
//                             them, and ten creatures' flower rings of ten
//                             full-grown flowers each, on generated land.
//                             frame_us is one frame of their execs and the
//                             collision pass; exec_us the execs alone;
//                             empty_us the exec pass over 100 tasks that do
//                             nothing. The doodles' frame counters are set
//                             back every frame, so that they keep taking part
//                             in the collision.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/side_timer.h"
#include "land_patch.h"
#include "platform/crt.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_doodle.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_flower_ring.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"

namespace {

constexpr int kDoodleBenchRings = 10;
constexpr int kDoodleBenchGrid = 10;

// A creature that keeps its ring: only the work record's keep word is read.
struct DoodleBenchOwner {
    PomuWork work;
    Task task;
    DoodleBenchOwner() {
        std::memset(static_cast<void*>(&work), 0, sizeof work);
        std::memset(static_cast<void*>(&task), 0, sizeof task);
        task.objectWork = &work.object;
    }
};

void DoodleBenchRings(std::vector<std::unique_ptr<DoodleBenchOwner>>& owners) {
    for (auto& o : owners) {
        *AL_FlowerRingKeepWord(&o->task) = 1;
        ExecChildTasks(&o->task);
    }
}

void BM_DoodlesAndFlowerRings(benchmark::State& state) {
    benchland::Scene scene(1, 500, 4.0f);  // x 0..40, z -50..50
    scene.Start();
    const KernelHooks savedHooks = GameHooks;
    GameHooks.freeCollision = &CollisionFree;
    CollisionResetAll();
    DoodleCount = 0;
    AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
    crt::srand(11);
    std::vector<Task*> doodles;
    for (int i = 0; i < kDoodleBenchGrid * kDoodleBenchGrid; ++i) {
        const VxVector at{2.0f + 4.0f * float(i % kDoodleBenchGrid), 0.0f, -40.0f + 8.0f * float(i / kDoodleBenchGrid)};
        if (Task* t = ALO_CreateRakugaki(&at, i % kDoodlePatterns, i * 655)) doodles.push_back(t);
        if (i % kDoodleBenchGrid == 0) AL_CreateField(kFieldDoodle, &at, kDoodleFieldRadius, 0);
    }
    std::vector<std::unique_ptr<DoodleBenchOwner>> owners;
    for (int r = 0; r < kDoodleBenchRings; ++r) {
        owners.push_back(std::make_unique<DoodleBenchOwner>());
        owners.back()->work.object.pos = {20.0f, 1.0f, -45.0f + 10.0f * float(r)};
        AL_CreateFlowerRing(&owners.back()->task);
    }
    // All ten flowers of each ring out and full-grown.
    for (int f = 0; f < 120; ++f) {
        ExecTaskLevel(2);
        DoodleBenchRings(owners);
        CollisionPass();
    }
    SweepDeferredFree(0);
    if (int(doodles.size()) != kDoodleMax || DoodleCount != kDoodleMax)
        state.SkipWithError("the doodles were not made");
    // The reference: 100 tasks that do nothing, on a level of their own.
    std::vector<Task*> empties;
    for (int i = 0; i < kDoodleMax; ++i) empties.push_back(CreateTask(5, EmptyFunction, "EmptyFunction"));
    SideTimer frame, exec, empty;
    for (auto _ : state) {
        for (Task* t : doodles) t->objectWork->spare = 1;
        const auto t0 = SideTimer::Clock::now();
        ExecTaskLevel(2);
        DoodleBenchRings(owners);
        const auto t1 = SideTimer::Clock::now();
        CollisionPass();
        const auto t2 = SideTimer::Clock::now();
        exec.Add(t0, t1);
        frame.Add(t0, t2);
        const auto t3 = SideTimer::Clock::now();
        ExecTaskLevel(5);
        empty.Add(t3, SideTimer::Clock::now());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_us"] = frame.total * 1e6 / n;
    state.counters["exec_us"] = exec.total * 1e6 / n;
    state.counters["empty_us"] = empty.total * 1e6 / n;
    state.counters["frame_best_us"] = frame.best * 1e6;
    state.counters["empty_best_us"] = empty.best * 1e6;
    state.counters["doodles"] = DoodleCount;
    for (auto& o : owners) FreeTaskWhenChildless(&o->task);
    scene.Stop();
    CollisionResetAll();
    GameHooks = savedHooks;
    DoodleCount = 0;
    AL_CurrentArea = AL_NextArea = kAreaNone;
}
BENCHMARK(BM_DoodlesAndFlowerRings)->Unit(benchmark::kMicrosecond);

}  // namespace
