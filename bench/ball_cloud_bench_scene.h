// Shared run of the benchmarks of a player's cloud of points in a ball (the
// floating lights, the rain): the cloud's exec beside a plain reference in
// the same run (a vector added to as many points), the two sides timed in
// turn within every iteration, with player 0 alone (no camera: the centre is
// its position) and time running.
//   <name>_us, add_us         µs per frame of each
//   <name>_over_add(_best)    the ratio (mean, fastest frames)
//   <points>                  the cloud's points
//   wrapped                   the share of points sent back in a frame (when
//                             every point starts each frame where its step
//                             carries it out of the ball)
#pragma once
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

namespace benchcloud {

// Player 0 alone, time running, the random numbers from a fixed seed; the
// tasks freed and the player put back afterwards.
struct LonePlayerWorld {
    ObjectWork player{};
    ObjectWork* saved = PlayerObjectWorks[0];
    LonePlayerWorld() {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = &player;
        TimeStopMask = 0;
        crt::srand(0xDEAD0CABu);
    }
    ~LonePlayerWorld() {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = saved;
    }
};

// What one cloud's run measures.
struct CloudRun {
    const char* name;                     // the counters' prefix
    const char* pointsName;               // the counter of the cloud's points
    VxVector outward;                     // with `wrapping`, every point's place each frame
    VxVector shift;                       // the reference's step
    bool countFrames;                     // the stage frame counter set to the frame first
    bool (*sentBack)(const VxVector& p);  // a point that came back in
};

// Times the task's exec over its `count` points against the reference;
// `wrapping` puts every point back at `run.outward` (untimed) first.
inline void TimeCloud(benchmark::State& state, Task* task, VxVector* points, int count, bool wrapping,
                      const CloudRun& run) {
    const std::vector<VxVector> outward(size_t(count), run.outward);
    std::vector<VxVector> plain(points, points + count);
    SideTimer cloud, reference;
    int64_t frames = 0;
    double wrapped = 0.0;
    for (auto _ : state) {
        if (wrapping) std::memcpy(points, outward.data(), sizeof(VxVector) * size_t(count));
        if (run.countFrames) StageFrameCounter = uint32_t(frames);
        const auto t0 = SideTimer::Clock::now();
        task->exec(task);
        const auto t1 = SideTimer::Clock::now();
        for (VxVector& p : plain) {
            p.x += run.shift.x;
            p.y += run.shift.y;
            p.z += run.shift.z;
        }
        const auto t2 = SideTimer::Clock::now();
        cloud.Add(t0, t1);
        reference.Add(t1, t2);
        benchmark::DoNotOptimize(plain.data());
        benchmark::DoNotOptimize(points);
        if (wrapping) {
            int n = 0;
            for (int i = 0; i < count; ++i) n += run.sentBack(points[i]) ? 1 : 0;
            wrapped += double(n) / count;
        }
        ++frames;
    }
    const double n = frames > 0 ? double(frames) : 1.0;
    const std::string name(run.name);
    state.counters[name + "_us"] = cloud.total / n * 1e6;
    state.counters["add_us"] = reference.total / n * 1e6;
    state.counters[name + "_over_add"] = reference.total > 0 ? cloud.total / reference.total : 0.0;
    state.counters[name + "_over_add_best"] = reference.best > 0 ? cloud.best / reference.best : 0.0;
    state.counters[run.pointsName] = count;
    state.counters["wrapped"] = frames > 0 ? wrapped / double(frames) : 0.0;
}

}  // namespace benchcloud
