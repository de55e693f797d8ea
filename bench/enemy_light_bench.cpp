// Enemy lights drawn off-screen: 512 lights queued and drawn by the one draw
// task in a batch, beside the same 512 lights each drawing itself (the path a
// light takes when the queue is full). Counters: µs per frame of lights, µs
// per light, and the primitives handed to the vertex stream per frame (the
// draw calls).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/offscreen_scene.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/enemy/enemy_light.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"

namespace {

VxTexTableEntry g_table[kVxTextureTableSize];
VxTexInfo g_pool[kVxTextureTableSize];
uint32_t g_pixels[16 * 16];
VxRawTexture g_raw{g_pixels, 6, {0, 0}, 16, 16};
VxTexName g_name{&g_raw, kVxTexAttrRaw, {}};
VxTexlist g_list{&g_name, 1};
ObjectWork g_camera{};

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-enemy-light-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        vxSetPerspective(10922, 4.0f / 3.0f, 0.5f, 1000.0f);
        vxIdentityMatrix(nullptr);
        for (auto& px : g_pixels) px = 0xFFFFFFFFu;
        vxInitTextureTable(g_table);
        vxInitTextureInfoPool(g_pool);
        g_name.globalIndex = 901;
        vxLoadTexlist(&g_list);
        InstallAllocatorTable();
        EnemyLightLoadTexlist = [](VxTexlist*) -> int32_t { return 1; };
        EnemyLightTexHolder.list = &g_list;
        CameraObjectWork = &g_camera;
        return true;
    }();
    return ready;
}

constexpr int kLights = 512;

// 512 lights of mixed types on a grid in front of the camera.
std::vector<Task*> MakeLights() {
    std::vector<Task*> lights;
    for (int i = 0; i < kLights; ++i) {
        const VxVector at = {float(i % 32) * 2.0f - 31.0f, float(i / 32) * 2.0f - 15.0f, -60.0f};
        Task* t = CreateEnemyLight(nullptr, &at, 1 + i % 5);
        if (t != nullptr) {
            t->objectWork->scale.x = 0.25f + float(i % 4) * 0.25f;
            lights.push_back(t);
        }
    }
    return lights;
}

void Finish(benchmark::State& state, double micros, uint32_t primitives) {
    const double frames = double(state.iterations());
    state.counters["us_per_frame"] = frames > 0 ? micros / frames : 0.0;
    state.counters["us_per_light"] = frames > 0 ? micros / frames / kLights : 0.0;
    state.counters["draw_calls_per_frame"] = frames > 0 ? double(primitives) / frames : 0.0;
    state.SetItemsProcessed(state.iterations() * kLights);
    FreeAllTasks();
    SweepDeferredFree(1);
    EnemyLightParticleCount = 0;
}

// Each light's display queues it; the draw task draws the queue in one batch.
void BM_QueuedLights512(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    const std::vector<Task*> lights = MakeLights();
    // One frame untimed: the first draw of a kind prepares its programs.
    for (Task* t : lights) DisplayEnemyLight(t);
    DrawEnemyLightParticles(EnemyLightDrawTask);
    vxResetVertexStream();
    EnemyLightPrimitiveCount = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (Task* t : lights) DisplayEnemyLight(t);
        DrawEnemyLightParticles(EnemyLightDrawTask);
        vxResetVertexStream();
    }
    const double micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    Finish(state, micros, EnemyLightPrimitiveCount);
}
BENCHMARK(BM_QueuedLights512)->Unit(benchmark::kMicrosecond);

// Reference: the same lights each drawing its own sprite.
void BM_LightsOneByOne512(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    const std::vector<Task*> lights = MakeLights();
    for (Task* t : lights) DrawEnemyLightAlone(t);  // untimed, as above
    vxResetVertexStream();
    EnemyLightPrimitiveCount = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (Task* t : lights) DrawEnemyLightAlone(t);
        vxResetVertexStream();
    }
    const double micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    Finish(state, micros, EnemyLightPrimitiveCount);
}
BENCHMARK(BM_LightsOneByOne512)->Unit(benchmark::kMicrosecond);

}  // namespace
