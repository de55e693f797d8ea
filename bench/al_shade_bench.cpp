// The garden's ground-shade pass off-screen: 64 shades drawn as discs into the
// 480 x 480 top-down target and given as a projected light, beside a plain
// clear of the same target (begun and ended with nothing drawn). Counter: ms
// per frame.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/offscreen_scene.h"
#include "port/render/vertex_stream.h"
#include "port/vx_math.h"
#include "port/vx_pointlight.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/object/topdown_target.h"
#include "src/pomu/al_shade.h"

namespace {

bool ShadeBenchScene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-al-shade-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        vxSetPerspective(10922, 4.0f / 3.0f, 0.5f, 1000.0f);
        vxIdentityMatrix(nullptr);
        InstallAllocatorTable();
        return true;
    }();
    return ready;
}

// The shade task with 64 shades spread over its reach.
Task* ShadeBenchTask() {
    Task* t = AL_CreateShadeTex();
    if (t == nullptr) return nullptr;
    t->objectWork->pos = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < kShadeCapacity; ++i) {
        const VxVector p{float(i % 8) * 12.0f - 42.0f, 0.0f, float(i / 8) * 12.0f - 42.0f};
        AL_RegisterShade(&p, 0.3f + 0.01f * float(i));
    }
    return t;
}

void ShadeBenchFinish(benchmark::State& state, double millis) {
    const double frames = double(state.iterations());
    state.counters["ms_per_frame"] = frames > 0 ? millis / frames : 0.0;
    FreeAllTasks();
    SweepDeferredFree(1);
    ResetPointLights();
}

void BM_GroundShadePass(benchmark::State& state) {
    if (!ShadeBenchScene()) return state.SkipWithError("no off-screen device");
    Task* t = ShadeBenchTask();
    if (t == nullptr) return state.SkipWithError("no shade task");
    if (AL_ShadeRecordOf(t)->target.texture == nullptr) return state.SkipWithError("no render target");
    ResetPointLights();
    AL_RenderShadeTex(t);  // untimed: the first pass prepares its programs
    vxResetVertexStream();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ResetPointLights();
        AL_RenderShadeTex(t);
        vxResetVertexStream();
    }
    const double millis = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (PointLightCount != 1) state.SkipWithError("the pass gave no light");
    ShadeBenchFinish(state, millis);
}
BENCHMARK(BM_GroundShadePass)->Unit(benchmark::kMillisecond);

// Reference: the same 480 x 480 target begun and ended with nothing drawn.
void BM_GroundShadeTargetClear(benchmark::State& state) {
    if (!ShadeBenchScene()) return state.SkipWithError("no off-screen device");
    Task* t = ShadeBenchTask();
    if (t == nullptr) return state.SkipWithError("no shade task");
    AL_ShadeRecord* r = AL_ShadeRecordOf(t);
    const VxVector centre{0.0f, 0.0f, 0.0f};
    const auto clear = [&] {
        if (BeginTopDownProjection(&r->target, 60.0f, 1.0f, 0.0f, &centre)) EndTopDownProjection();
    };
    clear();
    vxResetVertexStream();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        clear();
        vxResetVertexStream();
    }
    const double millis = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ShadeBenchFinish(state, millis);
}
BENCHMARK(BM_GroundShadeTargetClear)->Unit(benchmark::kMillisecond);

}  // namespace
