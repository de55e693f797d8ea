// Stage 24's step platforms: one frame of 1,000 platforms (STEP and STEPB in
// turn, the timed runs, the swing and the lifts), beside a reference in the
// same run, the two sides timed in turn within every iteration:
//   BM_Stg24StepPlatforms  the platform level's exec pass over the 1,000
//                          platforms (the motion, the bob, the ride records,
//                          the near test); beside a plain pass over 1,000
//                          position records (each moved by a constant);
//                          step_ns, plain_ns (per platform per frame),
//                          step_over_plain(_best).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/side_timer.h"
#include "port/vx_math.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/stagecommon/step_platforms.h"
#include "src/stg24/stg24_steps.h"

namespace {

constexpr int kStepPlatforms = 1000;

void BM_Stg24StepPlatforms(benchmark::State& state) {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    LandInitBuffers();
    static SetObjectSlot slots[kStepPlatforms];
    for (int i = 0; i < kStepPlatforms; ++i) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2,
                                      i % 2 == 0 ? &stg24::LoadObjectStep : &stg24::LoadObjectStepB, "STEP");
        if (t == nullptr) return state.SkipWithError("a platform was not made");
        const int mode = 1 + i % 5;
        t->objectWork->ang = {mode, (i * 97) & 0xFFFF, (i * 331) & 0xFFFF};
        t->objectWork->pos = {float(i % 40) * 60.0f, float(i / 40) * 10.0f, float(i / 40) * 60.0f};
        t->objectWork->scale = {100.0f, 1.9f, 20.0f};
        slots[i] = SetObjectSlot{};
        slots[i].flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
        slots[i].unloadRangeSquared = 1.0e12f;
        slots[i].task = t;
        t->setEntry = &slots[i];
    }
    ExecTaskLevel(2);  // the loads
    std::vector<VxVector> plainRecords(kStepPlatforms, VxVector{0, 0, 0});
    SideTimer step, plain;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto t0 = SideTimer::Clock::now();
        ExecTaskLevel(2);
        const auto t1 = SideTimer::Clock::now();
        for (VxVector& r : plainRecords) {
            r.x += 0.25f;
            r.y += 0.125f;
            r.z -= 0.25f;
        }
        benchmark::DoNotOptimize(plainRecords.data());
        const auto t2 = SideTimer::Clock::now();
        step.Add(t0, t1);
        plain.Add(t1, t2);
        ++GlobalFrameCounter;
        ++frames;
    }
    const double n = frames > 0 ? double(frames) * kStepPlatforms : 1.0;
    state.counters["platforms"] = kStepPlatforms;
    SetSideCounters(state, "step_ns", "plain_ns", "step_over_plain", step, plain, n, 1e9);
    FreeAllTasks();
    SweepDeferredFree(1);
    LandFreeBuffers();
}
BENCHMARK(BM_Stg24StepPlatforms)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
