// The last story stage's kit together: one logic step of 50 step platforms,
// 20 blocks, 10 lasers and a time switch whose countdown runs all the while
// (the world frozen), with a player standing among them, in µs per step (p50
// and p99 over 600 steps, kit_step_p50_us and kit_step_p99_us).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/stg34_platform_field.h"
#include "src/stg34/last_kit_objects.h"
#include "src/stg34/o_laser.h"
#include "src/stg34/o_time_switch.h"

namespace {

using namespace stg34_bench;

void BM_KitStep(benchmark::State& state) {
    BeginPlatformField();
    static SetObjectSlot slots[kPlatforms + 11];
    static PlayerWork playerWork{};
    std::vector<double> times;
    for (auto _ : state) {
        StandPlayer(playerWork);
        SpawnPlatforms(slots);
        for (int i = kPlatforms; i < kPlatforms + 11; ++i) {
            const bool sw = i == kPlatforms + 10;
            Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, sw ? &ObjectTimeSwitch : &ObjectLaserBarrier,
                                          sw ? "CC SWITCH" : "LAZER");
            slots[i] = SetObjectSlot{};
            slots[i].flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
            slots[i].task = t;
            t->setEntry = &slots[i];
            if (sw) {
                t->objectWork->pos = {120.0f, 0.0f, 120.0f};
                t->objectWork->scale = {1.0f, 1.0f, 54000.0f};
            } else {
                t->objectWork->pos = {float(i - kPlatforms) * 50.0f, 10.0f, 80.0f};
                t->objectWork->ang = {0, int32_t((i - kPlatforms) * 0x1000), 0};
                t->objectWork->scale = {40.0f, 20.0f, 3.0f};
            }
        }
        ExecTaskLevel(2);  // the loads
        // The countdown, started as a hit on the ball starts it.
        CountDown.remaining = 54000;
        CountDown.tickEnable = 1;
        TimeSteps(times);
        ClearField();
        WorldFreeze = 0;
    }
    ReportStepTimes(state, times, "kit_step");
    EndPlatformField();
}
BENCHMARK(BM_KitStep)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
