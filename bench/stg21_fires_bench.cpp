// Stage 21's fires off-screen: ten FIRE2 fires in view, each drawn by its
// base display and its third-pass flame (the frame written into the flame
// model, the fog switched off and back, the additive material, a
// camera-facing scaled draw), beside the ten bases alone in the same loop.
// The flame: a textured square of 4 vertices. Counters: fires_ms, bases_ms
// (per off-screen frame of ten, mean) and fires_over_bases (from the fastest
// iteration of each side), and the draw calls of each side per frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/flame_billboard.h"
#include "bench/offscreen_scene.h"
#include "bench/side_timer.h"
#include "bench/stage_demo_run.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/kernel/task.h"
#include "src/stg21/fires.h"
#include "src/stg21/stg21_data.h"

namespace {

constexpr int kStg21BenchFires = 10;

bool Stg21FiresScene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stg21-fires-bench-XXXXXX";
        const VxView view{0.0f, 60.0f, 400.0f, 0.0f, -40.0f, -400.0f, 0, 10922};
        return StartOffscreenBenchView(dir, view);
    }();
    return ready;
}

void BM_Stg21Fires(benchmark::State& state) {
    if (!Stg21FiresScene()) return state.SkipWithError("no off-screen device");
    // Static: the node and the model refer to each other in 32 bits.
    static sidebench::FlameBillboard flame(6.0f);
    Stg21DataOverride[int(Stg21Data::FireFlame) + int(stg21::Stg21Fire::Fire2)] = &flame.node;
    // The fires' tasks: only their works and spare words are read by the
    // displays (the frame in the first, the kind in the second).
    std::vector<ObjectWork> works(kStg21BenchFires);
    std::vector<Task> tasks(kStg21BenchFires);
    for (int i = 0; i < kStg21BenchFires; ++i) {
        works[size_t(i)] = ObjectWork{};
        works[size_t(i)].pos = {float(i % 5) * 60.0f - 120.0f, 0.0f, -float(i / 5) * 60.0f};
        works[size_t(i)].ang.y = i * 0x600;
        tasks[size_t(i)] = Task{};
        tasks[size_t(i)].objectWork = &works[size_t(i)];
        tasks[size_t(i)].spare[0] = uintptr_t(i % 16);
        tasks[size_t(i)].spare[1] = uintptr_t(stg21::Stg21Fire::Fire2);
    }
    auto fires = [&] {
        for (Task& t : tasks) stg21::Stg21FireDisplay(&t);
        for (Task& t : tasks) stg21::Stg21FlameDisplay(&t);
    };
    auto bases = [&] {
        for (Task& t : tasks) stg21::Stg21FireDisplay(&t);
    };
    fires();
    bases();
    vxResetVertexStream();
    SideTimer fireTime, baseTime;
    uint64_t fireCalls = 0, baseCalls = 0;
    for (auto _ : state) {
        const uint64_t c0 = stagebench::DrawCallCount();
        const auto t0 = SideTimer::Clock::now();
        fires();
        vxResetVertexStream();
        const auto t1 = SideTimer::Clock::now();
        const uint64_t c1 = stagebench::DrawCallCount();
        bases();
        vxResetVertexStream();
        const auto t2 = SideTimer::Clock::now();
        const uint64_t c2 = stagebench::DrawCallCount();
        fireTime.Add(t0, t1);
        baseTime.Add(t1, t2);
        fireCalls += c1 - c0;
        baseCalls += c2 - c1;
    }
    const double n = state.iterations() > 0 ? double(state.iterations()) : 1.0;
    state.counters["fires_ms"] = fireTime.total * 1e3 / n;
    state.counters["bases_ms"] = baseTime.total * 1e3 / n;
    state.counters["fires_over_bases"] = baseTime.best > 0 ? fireTime.best / baseTime.best : 0.0;
    state.counters["fires_draw_calls"] = double(fireCalls) / n;
    state.counters["bases_draw_calls"] = double(baseCalls) / n;
    for (auto& o : Stg21DataOverride) o = nullptr;
}
BENCHMARK(BM_Stg21Fires)->Unit(benchmark::kMicrosecond);

}  // namespace
