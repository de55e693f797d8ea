// The big meteors' shades off-screen: time per meteor for a pre-display pass over
// 0, 10 and 20 meteors (each draws its rock from above into its 64 x 64 target
// and adds its point light), beside a bare begin and end of one render to
// texture with nothing drawn.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/offscreen_scene.h"
#include "port/vx_pointlight.h"
#include "src/kernel/memory.h"
#include "src/object/topdown_target.h"
#include "src/stg32/stg32_meteo.h"
#include "src/kernel/task.h"

namespace {

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stg32-meteo-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        InstallAllocatorTable();
        return true;
    }();
    return ready;
}

// One meteor as its pre-display sees it: a task with its ObjectWork and its
// shade record in the user-work slot (the rock is the plain stand-in box).
struct BenchMeteor {
    Task task{};
    ObjectWork object{};
    MeteoBigShadeRecord shade{};
    explicit BenchMeteor(float x) {
        object.pos = {x, 20.0f, -100.0f};
        task.objectWork = &object;
        task.userWork = reinterpret_cast<TaskUserWork*>(&shade);
        InitTopDownProjectionTarget(kMeteoBigShadeSize, &shade.target);
    }
    ~BenchMeteor() { ReleaseTopDownProjectionTarget(&shade.target); }
};

void BM_MeteoBigShades(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    const int64_t n = state.range(0);
    std::vector<std::unique_ptr<BenchMeteor>> meteors;
    for (int64_t i = 0; i < n; ++i) meteors.push_back(std::make_unique<BenchMeteor>(float(i) * 80.0f));
    for (auto _ : state) {
        ResetPointLights();
        for (auto& m : meteors) MeteoBigShade(&m->task);
    }
    ResetPointLights();
    // Time per meteor (shown with its unit prefix); none for the empty pass.
    if (n > 0)
        state.counters["per_meteor"] =
            benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MeteoBigShades)->Arg(0)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_BareRenderToTexture(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    TopDownProjectionTarget target{};
    InitTopDownProjectionTarget(kMeteoBigShadeSize, &target);
    const VxVector centre = {0, 0, 0};
    for (auto _ : state) {
        if (BeginTopDownProjection(&target, 2.8f, 1.0f, 0.0f, &centre)) EndTopDownProjection();
    }
    ReleaseTopDownProjectionTarget(&target);
}
BENCHMARK(BM_BareRenderToTexture)->Unit(benchmark::kMicrosecond);

}  // namespace
