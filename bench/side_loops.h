// The loops of the benchmarks that time a subject beside a reference within
// every iteration, the two sides in turn: a logic step beside a plain vector
// add over as many points, and a draw beside a plain draw of the same amount,
// each side's device draw calls counted. Also player 0 of a bench's own for
// the effects that follow the midpoint of player 0 and the camera.
#pragma once
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/side_timer.h"
#include "bench/stage_demo_run.h"
#include "port/render/vertex_stream.h"
#include "port/vx_math.h"
#include "port/vx_view.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/player/player.h"

namespace sidebench {

// The counter names of the two sides: each side's time and their ratio.
struct SideNames {
    const char* ours;
    const char* theirs;
    const char* ratio;
};

// Each iteration: `before(frame)` untimed, `subject()` timed, then the plain
// add of `step` over `plain` timed as the reference; the times per frame in
// µs.
template <class Before, class Subject>
void TimeBesidePlainAdd(benchmark::State& state, std::vector<VxVector>& plain, const VxVector& step,
                        const SideNames& names, Before before, Subject subject) {
    SideTimer ours, reference;
    int64_t frames = 0;
    for (auto _ : state) {
        before(frames);
        const auto t0 = SideTimer::Clock::now();
        subject();
        const auto t1 = SideTimer::Clock::now();
        for (VxVector& p : plain) {
            p.x += step.x;
            p.y += step.y;
            p.z += step.z;
        }
        const auto t2 = SideTimer::Clock::now();
        ours.Add(t0, t1);
        reference.Add(t1, t2);
        benchmark::DoNotOptimize(plain.data());
        ++frames;
    }
    SetSideCounters(state, names.ours, names.theirs, names.ratio, ours, reference, frames > 0 ? double(frames) : 1.0,
                    1e6);
}

// Each iteration: `before()` untimed, then `subject()` and `reference()`
// drawn, each followed by a vertex-stream reset and timed with the device's
// draw calls it takes; the times per frame in µs, the calls per frame divided
// by `callShare` too (e.g. the clouds drawn a frame).
template <class Before, class Subject, class Reference>
void TimeBesideDraws(benchmark::State& state, const SideNames& names, const char* ourCalls, const char* theirCalls,
                     double callShare, Before before, Subject subject, Reference reference) {
    SideTimer ours, theirs;
    uint64_t ourCount = 0, theirCount = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        before();
        const uint64_t c0 = stagebench::DrawCallCount();
        const auto t0 = SideTimer::Clock::now();
        subject();
        vxResetVertexStream();
        const auto t1 = SideTimer::Clock::now();
        const uint64_t c1 = stagebench::DrawCallCount();
        reference();
        vxResetVertexStream();
        const auto t2 = SideTimer::Clock::now();
        const uint64_t c2 = stagebench::DrawCallCount();
        ours.Add(t0, t1);
        theirs.Add(t1, t2);
        ourCount += c1 - c0;
        theirCount += c2 - c1;
        ++frames;
    }
    const double n = frames > 0 ? double(frames) : 1.0;
    SetSideCounters(state, names.ours, names.theirs, names.ratio, ours, theirs, n, 1e6);
    state.counters[ourCalls] = double(ourCount) / n / callShare;
    state.counters[theirCalls] = double(theirCount) / n / callShare;
}

// The reference of a speck cloud's draw: its points round the centre as one
// billboard batch of the particle core.
inline void DrawPlainBillboards(const VxVector& centre, const VxVector* points, int32_t count, float halfSize,
                                uint32_t colour) {
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), centre.x, centre.y, centre.z);
    BeginBillboardDraw(1);
    DrawBillboardArray(points, count, 0.0f, halfSize, halfSize, colour);
    vxPopMatrix();
}

// Player 0 of the bench's own, walking slowly so that the midpoint moves.
struct WalkingPlayer {
    ObjectWork work{};
    ObjectWork* saved = PlayerObjectWorks[0];
    WalkingPlayer() { PlayerObjectWorks[0] = &work; }
    ~WalkingPlayer() { PlayerObjectWorks[0] = saved; }
    WalkingPlayer(const WalkingPlayer&) = delete;
    WalkingPlayer& operator=(const WalkingPlayer&) = delete;
    void Step(int64_t n) { work.pos = {20.0f * std::sin(float(n) * 0.01f), 0.0f, float(n % 600) * 0.5f}; }
};

}  // namespace sidebench
