// Stage 30's burst debris off-screen at 640 x 480: frames of 0, 10 and 20
// live bursts, each frame their shade passes (the body seen from above into
// the burst's 32 x 32 target, then a projected light) and their displays,
// beside the same frames without the shade passes. Counters: frames/s, and
// for the shaded frames µs per shade. The bursts draw their plain stand-in
// boxes (no data module is loaded).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/offscreen_scene.h"
#include "port/render/vertex_stream.h"
#include "port/vx_math.h"
#include "port/vx_pointlight.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/stg30/bursts.h"

namespace {

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stg30-bursts-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        vxSetPerspective(10922, 4.0f / 3.0f, 1.0f, 10000.0f);
        vxIdentityMatrix(nullptr);
        InstallAllocatorTable();
        return true;
    }();
    return ready;
}

// n fragments (kinds 1 to 3, no life limit) in a row 300 ahead of the camera.
std::vector<Task*> MakeBursts(int64_t n) {
    std::vector<Task*> out;
    for (int64_t i = 0; i < n; ++i) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectBurst, "ObjectBurst");
        if (t == nullptr) break;
        t->objectWork->pos = {float(i - n / 2) * 30.0f, -20.0f, -300.0f};
        t->objectWork->ang = {int32_t(i * 0x0900), int32_t(i * 0x1300), 0};
        t->objectWork->scale = {float(1 + i % 3), 0.0f, 0.0f};
        if (!SetupObjectBurst(t)) break;
        out.push_back(t);
    }
    return out;
}

void Frame(const std::vector<Task*>& bursts, bool shades, double* shadeMicros) {
    ResetPointLights();
    if (shades) {
        const auto start = std::chrono::steady_clock::now();
        for (Task* t : bursts) t->preDisplay(t);
        *shadeMicros += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    for (Task* t : bursts) t->display(t);
    vxResetVertexStream();
}

void Run(benchmark::State& state, bool shades) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    const int64_t n = state.range(0);
    const std::vector<Task*> bursts = MakeBursts(n);
    if (int64_t(bursts.size()) != n) return state.SkipWithError("the bursts could not be made");
    double shadeMicros = 0.0;
    Frame(bursts, shades, &shadeMicros);  // untimed: the first frame prepares the programs
    shadeMicros = 0.0;
    for (auto _ : state) Frame(bursts, shades, &shadeMicros);
    if (shades && PointLightCount != n) state.SkipWithError("a shade gave no light");
    state.counters["frames_per_s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
    if (shades && n > 0) state.counters["us_per_shade"] = shadeMicros / (double(state.iterations()) * double(n));
    FreeAllTasks();
    SweepDeferredFree(1);
    ResetPointLights();
}

void BM_BurstFramesWithShades(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_BurstFramesWithShades)->Arg(0)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);

// Reference: the same frames without the shade passes.
void BM_BurstFramesWithoutShades(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_BurstFramesWithoutShades)->Arg(0)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace
