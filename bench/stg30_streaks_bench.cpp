// The space stages' meteor streaks and moving meteors: one logic step of 200
// streaks (each moves, trails a particle 8 frames in 10 and turns; its frame
// count is held at 0 so that none ends) and of 200 tumbling meteors, with the
// particle core's update of the particles they made, beside a plain pass over
// 200 records that adds a velocity to a position and turns two angles. Each
// step starts with empty collision class lists.
// Counter: ns per object per step.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/crt.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/stg30/meteors30.h"

namespace {

constexpr int kObjects = 200;

void Prepare() {
    static const bool ready = [] {
        InstallAllocatorTable();
        return true;
    }();
    (void)ready;
    FreeAllTasks();
    SweepDeferredFree(1);
    FreezeByte = 0;
    ParticleFreeze = 0;
    crt::srand(30);
    CreateParticleCoreTask();
    ExecTaskLevel(1);
}

void PerObject(benchmark::State& state) {
    state.counters["ns_per_object"] = benchmark::Counter(
        double(kObjects), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Finish() {
    FreeAllTasks();
    SweepDeferredFree(1);
}

void BM_Streaks(benchmark::State& state) {
    Prepare();
    std::vector<Task*> streaks;
    for (int i = 0; i < kObjects; ++i) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2,
                                      state.range(0) == 40 ? &ObjectMeteoFall_stg40 : &ObjectMeteoFall_stg30, "streak");
        if (t == nullptr) return state.SkipWithError("no task");
        t->objectWork->pos = {float(i) * 10.0f, 2500.0f, 0.0f};
        t->objectWork->scale = {3.0f, -50.0f, 2.0f};
        t->objectWork->ang.z = 100;
        t->exec(t);
        streaks.push_back(t);
    }
    for (auto _ : state) {
        for (Task* t : streaks) {
            t->exec(t);
            t->objectWork->spare = 0;
        }
        ExecTaskLevel(1);
    }
    PerObject(state);
    Finish();
}
BENCHMARK(BM_Streaks)->Arg(30)->Arg(40);

SetObjectSlot g_keep{};

void BM_MovingMeteors(benchmark::State& state) {
    Prepare();
    g_keep.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
    std::vector<Task*> meteors;
    for (int i = 0; i < kObjects; ++i) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &LoadMeteoMove, "METEO_MOVE");
        if (t == nullptr) return state.SkipWithError("no task");
        t->setEntry = &g_keep;
        t->objectWork->pos = {float(i) * 10.0f, 300.0f, 0.0f};
        t->objectWork->scale = {float(i % 4), 0.5f, 0.25f};
        t->exec(t);
        meteors.push_back(t);
    }
    for (auto _ : state) {
        CollisionResetAll();  // a new step's empty class lists
        for (Task* t : meteors) t->exec(t);
    }
    PerObject(state);
    for (Task* t : meteors) t->setEntry = nullptr;
    Finish();
}
BENCHMARK(BM_MovingMeteors);

// Reference: a plain pass over 200 records of the same size.
void BM_PlainRecordPass(benchmark::State& state) {
    std::vector<ObjectWork> records(kObjects);
    for (int i = 0; i < kObjects; ++i) records[size_t(i)].scale = {3.0f, -50.0f, float(i)};
    for (auto _ : state) {
        for (ObjectWork& o : records) {
            o.pos.x += o.scale.x;
            o.pos.y += o.scale.y;
            o.pos.z += o.scale.z;
            o.ang.x += 65;
            o.ang.y += 81;
        }
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
    PerObject(state);
}
BENCHMARK(BM_PlainRecordPass);

}  // namespace
