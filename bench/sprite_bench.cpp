// Sprites and particles drawn off-screen: µs per draw and how many draws fit in
// one 16.7 ms frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "port/app_shell.h"
#include "port/render/frame_end.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_sprite.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "bench/offscreen_scene.h"

using namespace Ostrel::RenderCore;

namespace {

VxTexTableEntry g_table[kVxTextureTableSize];
VxTexInfo g_pool[kVxTextureTableSize];
uint32_t g_pixels[16 * 16];
VxRawTexture g_raw{g_pixels, 6, {0, 0}, 16, 16};
VxTexName g_name{&g_raw, kVxTexAttrRaw, {}};
VxTexlist g_list{&g_name, 1};

// The off-screen scene, made once: device, shader set, drawing state and a
// 16 x 16 texture list.
bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-sprite-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        vxSetPerspective(10922, 4.0f / 3.0f, 0.5f, 1000.0f);
        vxIdentityMatrix(nullptr);
        for (auto& px : g_pixels) px = 0xFFFFFFFFu;
        vxInitTextureTable(g_table);
        vxInitTextureInfoPool(g_pool);
        g_name.globalIndex = 900;
        vxLoadTexlist(&g_list);
        InstallAllocatorTable();
        return true;
    }();
    return ready;
}

// Wall time of the timed loop, for the per-frame counters.
struct LoopClock {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double Micros() const {
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
};

// µs per single draw and how many draws fit in one 16.7 ms frame.
void FrameCounters(benchmark::State& state, int perIteration, const LoopClock& clock) {
    const double draws = static_cast<double>(state.iterations()) * perIteration;
    const double usPerDraw = draws > 0 ? clock.Micros() / draws : 0.0;
    state.counters["us_per_draw"] = usPerDraw;
    state.counters["draws_per_16.7ms"] = usPerDraw > 0 ? 16700.0 / usPerDraw : 0.0;
    state.SetItemsProcessed(state.iterations() * perIteration);
}

void BM_Sprite2D(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    const VxSpriteFrame frame{32, 32, 16, 16, 0, 0, 256, 256, 0, 0};
    VxSprite sprite{320.0f, 240.0f, 0.0f, 1.0f, 1.0f, 0, &g_list, &frame};
    const int32_t flags = static_cast<int32_t>(state.range(0));
    int i = 0;
    const LoopClock clock;
    for (auto _ : state) {
        sprite.x = static_cast<float>(16 + (i * 37) % 600);
        sprite.y = static_cast<float>(16 + (i * 53) % 440);
        sprite.angle = i * 300;
        vxDrawSprite2D(0, &sprite, -1.0f, flags);
        ++i;
    }
    vxResetVertexStream();
    FrameCounters(state, 1, clock);
}
BENCHMARK(BM_Sprite2D)->Arg(0)->Arg(0x21)->Unit(benchmark::kMicrosecond);

void BM_Sprite3D(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    const VxSpriteFrame frame{32, 32, 16, 16, 0, 0, 256, 256, 0, 0};
    VxSprite sprite{0.0f, 0.0f, -20.0f, 0.1f, 0.1f, 0, &g_list, &frame};
    int i = 0;
    const LoopClock clock;
    for (auto _ : state) {
        sprite.x = static_cast<float>(i % 21 - 10);
        vxDrawSprite3D(0, &sprite, 0x20);
        ++i;
    }
    vxResetVertexStream();
    FrameCounters(state, 1, clock);
}
BENCHMARK(BM_Sprite3D)->Unit(benchmark::kMicrosecond);

ParticleEmitter g_emitter{};
int32_t KeepParticle(ParticleEmitter*, ParticleNode* p) {
    p->position.y += p->velocity.y;
    p->angle += p->rollSpeed;
    return 1;
}

// n particles spread in front of the camera.
void SpawnParticles(int n) {
    FreeAllTasks();
    SweepDeferredFree(1);
    CreateParticleCoreTask();
    ExecTaskLevel(1);
    g_emitter = ParticleEmitter{};
    g_emitter.flags = 2;
    g_emitter.texlist = &g_list;
    g_emitter.update = KeepParticle;
    for (int i = 0; i < n; ++i) {
        ParticleNode* p = SpawnParticle(&g_emitter);
        if (!p) break;
        p->position = {static_cast<float>(i % 41 - 20), static_cast<float>(i % 31 - 15), -30.0f - (i % 7)};
        p->size = 1.5f;
        p->velocity.y = 0.01f;
        p->rollSpeed = 200;
        p->color = 0xC0FFA040u;
    }
}

void BM_ParticleDraw(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    const int n = static_cast<int>(state.range(0));
    SpawnParticles(n);
    const LoopClock clock;
    for (auto _ : state) {
        ParticleCoreDraw(ParticleCoreTaskPtr);
        vxResetVertexStream();
    }
    FreeAllTasks();
    SweepDeferredFree(1);
    FrameCounters(state, n, clock);
}
BENCHMARK(BM_ParticleDraw)->Arg(128)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_ParticleUpdate(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    const int n = static_cast<int>(state.range(0));
    SpawnParticles(n);
    const LoopClock clock;
    for (auto _ : state) ParticleCoreUpdate(ParticleCoreTaskPtr);
    FreeAllTasks();
    SweepDeferredFree(1);
    FrameCounters(state, n, clock);
}
BENCHMARK(BM_ParticleUpdate)->Arg(512)->Arg(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
