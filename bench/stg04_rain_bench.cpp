// Stage 4's rain, one player's cloud of 3,000 drops, each beside a plain
// reference in the same run (a vector added to as many points), the two
// sides timed in turn within every iteration:
//   BM_RainSteady    the exec with the player standing (every drop falls by
//                    its layer's speed; the few reaching the bottom of the
//                    ball come back in at the top);
//   BM_RainWrapping  the exec with every drop at the bottom of the ball,
//                    where its fall carries it out (each one put back on
//                    the far side; the drops are put back untimed);
//   rain_us, add_us        µs per frame of each
//   rain_over_add(_best)   the ratio (mean, fastest frames)
//   wrapped                the share of drops put on the far side in a frame
#include <benchmark/benchmark.h>

#include "bench/ball_cloud_bench_scene.h"
#include "src/kernel/task.h"
#include "src/stg03/stg04_rain.h"

namespace {

constexpr int kDrops = kRainDropsOnePlayer;

void RunRain(benchmark::State& state, bool wrapping) {
    benchcloud::LonePlayerWorld world;
    Task* task = CreateRain(0, kDrops, nullptr);
    RainWork* w = RainWorkOf(task);
    if (w == nullptr || w->dropsPerLayer * kRainLayers != kDrops) return state.SkipWithError("no rain");
    // The ball's bottom: the fall (at least 3.0 a frame) carries every drop
    // out; one put back on the far side lies above the centre.
    const benchcloud::CloudRun run{
        "rain", "drops", {0.0f, -kRainRadius + 1.0f, 0.0f}, {0.01f, -3.0f, -0.02f}, false, [](const VxVector& p) {
            return p.y > 0.0f;
        }};
    benchcloud::TimeCloud(state, task, w->drops, kDrops, wrapping, run);
}

void BM_RainSteady(benchmark::State& state) { RunRain(state, false); }
BENCHMARK(BM_RainSteady)->Unit(benchmark::kMicrosecond);

void BM_RainWrapping(benchmark::State& state) { RunRain(state, true); }
BENCHMARK(BM_RainWrapping)->Unit(benchmark::kMicrosecond);

}  // namespace
