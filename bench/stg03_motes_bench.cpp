// Stage 3's floating lights, one player's cloud of 1,800 points, each beside
// a plain reference in the same run (a vector added to as many points), the
// two sides timed in turn within every iteration:
//   BM_LightMotesSteady    the exec with the player standing (every point
//                          drifts and sways, none leaves the ball);
//   BM_LightMotesWrapping  the exec with every point on the rim where the
//                          drift carries it out (each one mirrored back in;
//                          the points are put back on the rim untimed);
//   motes_us, add_us         µs per frame of each
//   motes_over_add(_best)    the ratio (mean, fastest frames)
//   wrapped                  the share of points mirrored in a frame
#include <benchmark/benchmark.h>

#include "bench/ball_cloud_bench_scene.h"
#include "src/kernel/task.h"
#include "src/stg03/light_motes.h"

namespace {

constexpr int kMotes = kLightMotesOnePlayer;

void Run(benchmark::State& state, bool wrapping) {
    benchcloud::LonePlayerWorld world;
    Task* task = StartFloatingLights(0, kMotes, nullptr);
    LightMoteWork* w = LightMoteWorkOf(task);
    if (w == nullptr || w->perGroup * kLightMoteGroups != kMotes) return state.SkipWithError("no cloud");
    // The rim's top: the upward drift (at least 0.05 a frame) carries every
    // point out; one mirrored back in lies below the centre.
    const benchcloud::CloudRun run{
        "motes", "points", {0.0f, kLightMoteRadius, 0.0f}, {0.01f, 0.05f, -0.02f}, true, [](const VxVector& p) {
            return p.y < 0.0f;
        }};
    benchcloud::TimeCloud(state, task, w->points, kMotes, wrapping, run);
}

void BM_LightMotesSteady(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_LightMotesSteady)->Unit(benchmark::kMicrosecond);

void BM_LightMotesWrapping(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_LightMotesWrapping)->Unit(benchmark::kMicrosecond);

}  // namespace
