// The last story stage's platforms: one logic step of 50 step platforms (ten
// of each timed and call mode) and 20 blocks (ten of each kind), each solid,
// with a player standing among them, in µs per step (p50 and p99 over 600
// steps, step_p50_us and step_p99_us).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/stg34_platform_field.h"

namespace {

using namespace stg34_bench;

void BM_PlatformStep(benchmark::State& state) {
    BeginPlatformField();
    static SetObjectSlot slots[kPlatforms];
    static PlayerWork playerWork{};
    std::vector<double> times;
    for (auto _ : state) {
        StandPlayer(playerWork);
        SpawnPlatforms(slots);
        ExecTaskLevel(2);  // the loads
        TimeSteps(times);
        ClearField();
    }
    ReportStepTimes(state, times, "step");
    EndPlatformField();
}
BENCHMARK(BM_PlatformStep)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
