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

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/side_timer.h"
#include "platform/crt.h"
#include "port/vx_math.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/stg03/light_motes.h"

namespace {

constexpr int kMotes = kLightMotesOnePlayer;

void Ratio(benchmark::State& state, const SideTimer& a, const SideTimer& b, int64_t frames) {
    const double n = frames > 0 ? double(frames) : 1.0;
    state.counters["motes_us"] = a.total / n * 1e6;
    state.counters["add_us"] = b.total / n * 1e6;
    state.counters["motes_over_add"] = b.total > 0 ? a.total / b.total : 0.0;
    state.counters["motes_over_add_best"] = b.best > 0 ? a.best / b.best : 0.0;
}

// Player 0 alone (no camera: the centre is its position), time running.
struct MoteWorld {
    ObjectWork player{};
    ObjectWork* saved = PlayerObjectWorks[0];
    MoteWorld() {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = &player;
        TimeStopMask = 0;
        crt::srand(0xDEAD0CABu);
    }
    ~MoteWorld() {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = saved;
    }
};

void Run(benchmark::State& state, bool wrapping) {
    MoteWorld world;
    Task* task = StartFloatingLights(0, kMotes, nullptr);
    LightMoteWork* w = LightMoteWorkOf(task);
    if (w == nullptr || w->perGroup * kLightMoteGroups != kMotes) return state.SkipWithError("no cloud");
    // The rim's top: the upward drift (at least 0.05 a frame) carries every
    // point out.
    const std::vector<VxVector> rim(kMotes, VxVector{0.0f, kLightMoteRadius, 0.0f});
    std::vector<VxVector> plain(w->points, w->points + kMotes);
    const VxVector shift{0.01f, 0.05f, -0.02f};
    SideTimer motes, reference;
    int64_t frames = 0;
    double wrapped = 0.0;
    for (auto _ : state) {
        if (wrapping) std::memcpy(w->points, rim.data(), sizeof(VxVector) * kMotes);
        StageFrameCounter = uint32_t(frames);
        const auto t0 = SideTimer::Clock::now();
        task->exec(task);
        const auto t1 = SideTimer::Clock::now();
        for (VxVector& p : plain) {
            p.x += shift.x;
            p.y += shift.y;
            p.z += shift.z;
        }
        const auto t2 = SideTimer::Clock::now();
        motes.Add(t0, t1);
        reference.Add(t1, t2);
        benchmark::DoNotOptimize(plain.data());
        benchmark::DoNotOptimize(w->points);
        if (wrapping) {
            int n = 0;
            for (int i = 0; i < kMotes; ++i) n += w->points[i].y < 0.0f ? 1 : 0;
            wrapped += double(n) / kMotes;
        }
        ++frames;
    }
    Ratio(state, motes, reference, frames);
    state.counters["points"] = kMotes;
    state.counters["wrapped"] = frames > 0 ? wrapped / double(frames) : 0.0;
}

void BM_LightMotesSteady(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_LightMotesSteady)->Unit(benchmark::kMicrosecond);

void BM_LightMotesWrapping(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_LightMotesWrapping)->Unit(benchmark::kMicrosecond);

}  // namespace
