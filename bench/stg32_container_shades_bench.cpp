// Stage 32's container shades off-screen: sixteen wooden containers near a
// player, each with its live shade child (its 64 x 64 top-down pass and its
// projected light) and its own display, beside the same sixteen containers
// drawn with no shade. Counter: µs per shade (per container for the
// reference).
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
#include "src/object/set.h"
#include "src/stg32/containers32.h"

namespace {

constexpr int kContainers = 16;
SetObjectSlot g_slots[kContainers]{};

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stg32-shades-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        vxSetPerspective(10922, 4.0f / 3.0f, 0.5f, 1000.0f);
        vxIdentityMatrix(nullptr);
        InstallAllocatorTable();
        return true;
    }();
    return ready;
}

// Sixteen loaded containers in a 4 x 4 grid 100 in front of the camera (the
// sample's look missing: each draws its plain box), with shade children when
// asked.
std::vector<Task*> MakeContainers(bool shades) {
    std::vector<Task*> out;
    for (int i = 0; i < kContainers; ++i) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &stg32::LoadMdContWood, "MDCONTWOOD");
        if (t == nullptr) return {};
        g_slots[i].flags = kSetSlotActive | kSetSlotLoaded | kSetSlotKeepLoaded;
        g_slots[i].unloadRangeSquared = kSetUnloadRangeSquared;
        g_slots[i].task = t;
        t->setEntry = &g_slots[i];
        t->objectWork->pos = {float(i % 4) * 30.0f - 45.0f, float(i / 4) * 30.0f - 45.0f, -100.0f};
        out.push_back(t);
    }
    ExecTaskLevel(2);
    if (shades) {
        for (Task* t : out) {
            Task* child = CreateChildTask(0, &stg32::CreateMdContWoodShade, t);
            if (child == nullptr) return {};
            stg32::CreateMdContWoodShade(child);
            if (child->preDisplay != &stg32::MdContWoodShade) return {};
        }
    }
    return out;
}

void Finish(benchmark::State& state, double micros, const char* counter) {
    const double n = double(state.iterations()) * kContainers;
    state.counters[counter] = n > 0 ? micros / n : 0.0;
    FreeAllTasks();
    SweepDeferredFree(1);
    ResetPointLights();
}

void DrawAll(const std::vector<Task*>& containers, bool shades) {
    ResetPointLights();
    if (shades)
        for (Task* t : containers) stg32::MdContWoodShade(t->child);
    for (Task* t : containers) stg32::MdContWoodDisplay(t);
    vxResetVertexStream();
}

void BM_SixteenLiveContainerShades(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    const std::vector<Task*> containers = MakeContainers(true);
    if (containers.empty()) return state.SkipWithError("the containers did not load");
    DrawAll(containers, true);  // untimed: the first pass prepares its programs
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) DrawAll(containers, true);
    const double micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    if (PointLightCount != kContainers) state.SkipWithError("a shade gave no light");
    Finish(state, micros, "us_per_shade");
}
BENCHMARK(BM_SixteenLiveContainerShades)->Unit(benchmark::kMicrosecond);

// Reference: the same sixteen containers drawn, no shade alive.
void BM_SixteenContainersNoShade(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    const std::vector<Task*> containers = MakeContainers(false);
    if (containers.empty()) return state.SkipWithError("the containers did not load");
    DrawAll(containers, false);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) DrawAll(containers, false);
    const double micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    Finish(state, micros, "us_per_container");
}
BENCHMARK(BM_SixteenContainersNoShade)->Unit(benchmark::kMicrosecond);

}  // namespace
