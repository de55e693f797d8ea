// Stage 25's bat flocks: 64 circling bats stepped, beside a reference in the
// same run, the two sides timed in turn within every iteration:
//   BM_Stg25CirclingBats  one flock of 64 bats, every one circling (its
//                         wobble, turn accumulators, height, angles from its
//                         movement and roll); beside a plain pass over 64
//                         bat records (each position moved by a constant);
//                         bat_ns, plain_ns (per bat per step),
//                         bat_over_plain(_best). The bats' circling frames are
//                         held below the return limit between steps
//                         (untimed), so they keep circling.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/side_timer.h"
#include "platform/crt.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/object/set.h"
#include "src/stg25/o_bat.h"

namespace {

constexpr int kBats = 64;

void BM_Stg25CirclingBats(benchmark::State& state) {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    crt::srand(0xDEAD0CABu);
    SetObjectSlot slot{};
    slot.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
    Task* flock = CreateTaskWithWorks(kTaskWorkObject, 2, &LoadObjectBatFlock, "bats");
    if (flock == nullptr) return state.SkipWithError("the flock was not made");
    flock->setEntry = &slot;
    slot.task = flock;
    // 64 bats, tilt 0x20, radius 200, roosting 100 below the centre.
    flock->objectWork->ang = {0, int32_t(int16_t(uint16_t(kBats | 0x20 << 8))), 200};
    flock->objectWork->scale = {0.0f, -100.0f, 0.0f};
    flock->exec(flock);
    std::vector<BatRecord*> bats;
    for (BatRecord* b = stg25::FirstBat(flock); b != nullptr; b = b->next) {
        b->state = kBatCircling;
        bats.push_back(b);
    }
    if (bats.size() != size_t(kBats) || flock->exec != &stg25::BatFlockExec)
        return state.SkipWithError("the flock did not load its bats");
    std::vector<BatRecord> plainRecords(kBats);
    for (BatRecord& r : plainRecords) r = *bats[0];
    SideTimer step, plain;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto t0 = SideTimer::Clock::now();
        flock->exec(flock);
        const auto t1 = SideTimer::Clock::now();
        for (BatRecord& r : plainRecords) {
            r.position.x += 0.25f;
            r.position.y += 0.125f;
            r.position.z -= 0.25f;
            ++r.framesCircling;
        }
        benchmark::DoNotOptimize(plainRecords.data());
        const auto t2 = SideTimer::Clock::now();
        step.Add(t0, t1);
        plain.Add(t1, t2);
        for (BatRecord* b : bats) {
            b->framesCircling = 0;
            b->requested = kBatNoRequest;
            b->state = kBatCircling;
        }
        ++frames;
    }
    const double n = frames > 0 ? double(frames) * kBats : 1.0;
    state.counters["bats"] = double(bats.size());
    SetSideCounters(state, "bat_ns", "plain_ns", "bat_over_plain", step, plain, n, 1e9);
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_Stg25CirclingBats)->Unit(benchmark::kMicrosecond);

}  // namespace
