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

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/side_timer.h"
#include "platform/crt.h"
#include "port/vx_math.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/stg03/stg04_rain.h"

namespace {

constexpr int kDrops = kRainDropsOnePlayer;

void RainRatio(benchmark::State& state, const SideTimer& a, const SideTimer& b, int64_t frames) {
    const double n = frames > 0 ? double(frames) : 1.0;
    state.counters["rain_us"] = a.total / n * 1e6;
    state.counters["add_us"] = b.total / n * 1e6;
    state.counters["rain_over_add"] = b.total > 0 ? a.total / b.total : 0.0;
    state.counters["rain_over_add_best"] = b.best > 0 ? a.best / b.best : 0.0;
}

// Player 0 alone (no camera: the reference point is its position), time
// running.
struct RainWorld {
    ObjectWork player{};
    ObjectWork* saved = PlayerObjectWorks[0];
    RainWorld() {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = &player;
        TimeStopMask = 0;
        crt::srand(0xDEAD0CABu);
    }
    ~RainWorld() {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = saved;
    }
};

void RunRain(benchmark::State& state, bool wrapping) {
    RainWorld world;
    Task* task = CreateRain(0, kDrops, nullptr);
    RainWork* w = RainWorkOf(task);
    if (w == nullptr || w->dropsPerLayer * kRainLayers != kDrops) return state.SkipWithError("no rain");
    // The ball's bottom: the fall (at least 3.0 a frame) carries every drop
    // out.
    const std::vector<VxVector> bottom(kDrops, VxVector{0.0f, -kRainRadius + 1.0f, 0.0f});
    std::vector<VxVector> plain(w->drops, w->drops + kDrops);
    const VxVector shift{0.01f, -3.0f, -0.02f};
    SideTimer rain, reference;
    int64_t frames = 0;
    double wrapped = 0.0;
    for (auto _ : state) {
        if (wrapping) std::memcpy(w->drops, bottom.data(), sizeof(VxVector) * kDrops);
        const auto t0 = SideTimer::Clock::now();
        task->exec(task);
        const auto t1 = SideTimer::Clock::now();
        for (VxVector& p : plain) {
            p.x += shift.x;
            p.y += shift.y;
            p.z += shift.z;
        }
        const auto t2 = SideTimer::Clock::now();
        rain.Add(t0, t1);
        reference.Add(t1, t2);
        benchmark::DoNotOptimize(plain.data());
        benchmark::DoNotOptimize(w->drops);
        if (wrapping) {
            int n = 0;
            for (int i = 0; i < kDrops; ++i) n += w->drops[i].y > 0.0f ? 1 : 0;
            wrapped += double(n) / kDrops;
        }
        ++frames;
    }
    RainRatio(state, rain, reference, frames);
    state.counters["drops"] = kDrops;
    state.counters["wrapped"] = frames > 0 ? wrapped / double(frames) : 0.0;
}

void BM_RainSteady(benchmark::State& state) { RunRain(state, false); }
BENCHMARK(BM_RainSteady)->Unit(benchmark::kMicrosecond);

void BM_RainWrapping(benchmark::State& state) { RunRain(state, true); }
BENCHMARK(BM_RainWrapping)->Unit(benchmark::kMicrosecond);

}  // namespace
