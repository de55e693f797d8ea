// The golem arena's collision pass (µs per logic step) with its six pulley
// handles running and registering their handles, beside the same pass
// without them.
#include <benchmark/benchmark.h>

#include <vector>

#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_udreel.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"

namespace {

// Two player-like records on the ring and a few dozen objects around it.
struct Arena {
    explicit Arena(bool pulleys) {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandInitBuffers();
        CollisionResetAll();
        CollisionShape sphere{};
        sphere.form = kShapeSphere;
        sphere.classMask = 0x0F;
        sphere.a = 6.0f;
        for (int i = 0; i < 40; ++i) {
            Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, nullptr, "bench");
            const int32_t a = i * 1638;
            const float r = i < 2 ? 240.0f : 100.0f + float(i) * 4.0f;
            t->objectWork->pos = {vxSin(a) * r, 200.0f + float(i % 5) * 10.0f, vxCos(a) * r};
            CollisionInit(t, &sphere, 1, i < 2 ? 0 : 4);
            others.push_back(t);
        }
        if (pulleys) {
            CreateStageUdreels(0);
            ExecTaskLevel(2);  // their loads
        }
    }
    ~Arena() {
        FreeAllTasks();
        SweepDeferredFree(1);
        LandFreeBuffers();
    }
    void Frame() {
        ExecTaskLevel(2);
        for (Task* t : others) CollisionRegister(t);
        CollisionPass();
    }
    std::vector<Task*> others;
};

void BM_GolemArenaCollisionWithPulleys(benchmark::State& state) {
    Arena arena(true);
    for (auto _ : state) arena.Frame();
}
BENCHMARK(BM_GolemArenaCollisionWithPulleys)->Unit(benchmark::kMicrosecond);

void BM_GolemArenaCollisionWithoutPulleys(benchmark::State& state) {
    Arena arena(false);
    for (auto _ : state) arena.Frame();
}
BENCHMARK(BM_GolemArenaCollisionWithoutPulleys)->Unit(benchmark::kMicrosecond);

}  // namespace
