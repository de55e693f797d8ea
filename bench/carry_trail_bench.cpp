// Carried-object physics and messenger trails: UpdateObjectMoveWork for 300
// objects on generated land (µs per object; reference: the movement work of
// walking objects, MoveCheckLand, for the same 300), and 50 messengers with 4
// trails each drawn in two viewports (µs per frame and ribbon vertices;
// reference: the same messengers without trails).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "land_patch.h"
#include "offscreen_scene.h"
#include "port/render/vertex_stream.h"
#include "src/land/landcoll.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/player/move_work.h"
#include "src/object/o_carry.h"
#include "src/object/o_msger.h"
#include "src/object/o_trail.h"
#include "src/player/player.h"
#include "src/kernel/task.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kObjects = 300;

void BM_UpdateObjectMoveWork300(benchmark::State& state) {
    benchland::Scene scene(4, 500, 4.0f);  // x 0..160, z -50..50
    scene.Start();
    std::vector<Task*> carried, walkers;
    uint32_t seed = 99;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * float(seed >> 8 & 0xFFFF) / 65536.0f;
    };
    for (int i = 0; i < kObjects; ++i) {
        const VxVector at{next(10, 150), next(0, 8), next(-40, 40)};
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, &EmptyFunction, "carried");
        t->objectWork->pos = at;
        ObjectMoveWork* w = AttachObjectMoveWork(t);
        w->flags |= kCarryRoll | kCarryEdgeStop;
        *reinterpret_cast<VxVector*>(t->velocityWork->data) = {next(-0.5f, 0.5f), 0.0f, next(-0.5f, 0.5f)};
        carried.push_back(t);
        Task* m = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "walker");
        m->objectWork->pos = at;
        CreateMoveWork(m);
        walkers.push_back(m);
    }
    double seconds = 0.0, referenceSeconds = 0.0;
    for (auto _ : state) {
        const auto a = Clock::now();
        for (Task* t : carried) UpdateObjectMoveWork(t);
        const auto b = Clock::now();
        for (Task* t : walkers) MoveCheckLand(t);
        referenceSeconds += std::chrono::duration<double>(Clock::now() - b).count();
        seconds += std::chrono::duration<double>(b - a).count();
    }
    const double n = state.iterations() > 0 ? double(state.iterations()) * kObjects : 1.0;
    state.counters["us_per_object"] = seconds * 1e6 / n;
    state.counters["reference_move_us_per_object"] = referenceSeconds * 1e6 / n;
    scene.Stop();
}
BENCHMARK(BM_UpdateObjectMoveWork300)->Unit(benchmark::kMicrosecond);

char folder[] = "/tmp/korvale_trail_bench_XXXXXX";

ObjectWork viewer = {};  // keeps the placed messengers in range

// One frame: the messengers' execs, then each carried round a circle of radius
// 30 at 3 units per frame (as when following a running player), then both
// viewports' trail displays.
void Frame(const std::vector<Task*>& messengers) {
    ExecTaskLevel(2);
    ++GlobalFrameCounter;
    for (size_t i = 0; i < messengers.size(); ++i) {
        const int32_t a = static_cast<int32_t>(GlobalFrameCounter * 1043u + i * 4096u);
        const VxVector base{float(i % 10) * 20.0f - 90.0f, float(i / 10) * 10.0f, -200.0f};
        messengers[i]->objectWork->pos = {base.x + 30.0f * vxSin(a), base.y, base.z + 30.0f * vxCos(a)};
    }
    for (int v = 0; v < 2; ++v) {
        CurrentViewportIndex = v;
        for (Task* t : messengers) MessengerSortedDisplay(t);
        vxResetVertexStream();
    }
    CurrentViewportIndex = 0;
}

std::vector<Task*> MakeMessengers(float scaleY) {
    PlayerObjectWorks[0] = &viewer;
    std::vector<Task*> out;
    for (int i = 0; i < 50; ++i) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, &ObjectMessenger, "ObjectMessenger");
        if (t == nullptr) continue;
        t->objectWork->pos = {float(i % 10) * 20.0f - 90.0f, float(i / 10) * 10.0f, -200.0f};
        t->objectWork->scale.y = scaleY;
        out.push_back(t);
    }
    ExecTaskLevel(2);  // the loads
    return out;
}

void BM_FiftyMessengersFourTrailsSplitScreen(benchmark::State& state) {
    static bool ready = StartOffscreenBenchScene(folder);
    if (!ready) {
        state.SkipWithError("no off-screen scene");
        return;
    }
    InstallAllocatorTable();
    InitPlayerCommon();
    ActiveViewportCount = 2;
    std::vector<Task*> messengers = MakeMessengers(0.0f);
    for (int i = 0; i < 10; ++i) Frame(messengers);
    const uint32_t vertices0 = TrailRibbonVerticesDrawn;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto a = Clock::now();
        Frame(messengers);
        seconds += std::chrono::duration<double>(Clock::now() - a).count();
    }
    const double n = state.iterations() > 0 ? double(state.iterations()) : 1.0;
    const double vertices = double(TrailRibbonVerticesDrawn - vertices0) / n;
    FreeAllTasks();
    SweepDeferredFree(1);
    // The reference: the same messengers drawing no trails.
    std::vector<Task*> plain = MakeMessengers(1.0f);
    const int64_t frames = state.iterations();
    const auto b = Clock::now();
    for (int64_t i = 0; i < frames; ++i) Frame(plain);
    const double referenceSeconds = std::chrono::duration<double>(Clock::now() - b).count();
    FreeAllTasks();
    SweepDeferredFree(1);
    PlayerObjectWorks[0] = nullptr;
    FreePlayerCommon();
    ActiveViewportCount = 1;
    state.counters["us_per_frame"] = seconds * 1e6 / n;
    state.counters["ribbon_vertices_per_frame"] = vertices;
    state.counters["no_trails_us_per_frame"] = referenceSeconds * 1e6 / n;
}
BENCHMARK(BM_FiftyMessengersFourTrailsSplitScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
