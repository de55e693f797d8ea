// The duel arena's updraft sprites, drawn once a frame off-screen.
//   BM_UpdraftSprites  60 rising sprites under their manager, the manager's
//                      children displayed (the first turns the fog off and
//                      the blend additive, the last turns them back), µs a frame
//   BM_PlainSprites    the same 60 camera-facing quads drawn one after the
//                      other with no state changes around them
#include <benchmark/benchmark.h>

#include "bench/effect_bench_scene.h"
#include "port/render/vertex_stream.h"
#include "src/figure/walker/walker_sprite.h"
#include "src/kernel/memory.h"
#include "src/stg33/control_velisse.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"

namespace {

VxTexlist* g_list = nullptr;

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-updraft-bench-XXXXXX";
        static const char* names[1] = {"updraft"};
        return effectbench::StartEffectBenchScene(dir, names, 1, 903,
                                                  [](const VxTexlist* l) { g_list = const_cast<VxTexlist*>(l); });
    }();
    return ready;
}

constexpr int kSprites = 60;

// 60 sprites in front of the camera (the scene's view is the identity: the
// camera looks down -z); the list's one texture stands for all 20 frames.
void MakeSprites() {
    FreeAllTasks();
    SweepDeferredFree(1);
    SetUpdraftSpriteTexlist(g_list);
    StageFrameCounter = 1;  // no rumble
    for (int i = 0; i < kSprites; ++i) SpawnUpdraftSprite();
    int i = 0;
    for (Task* t = UpdraftSpriteManager->child; i < kSprites; t = t->next, ++i) {
        t->objectWork->pos = {static_cast<float>(i % 10 - 5) * 8.0f, static_cast<float>(i / 10 - 3) * 8.0f, -120.0f};
        t->objectWork->spare = 0;
    }
}

void BM_UpdraftSprites(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    MakeSprites();
    DisplayChildTasks(UpdraftSpriteManager);  // the first draw sets the device's states up
    vxResetVertexStream();
    for (auto _ : state) {
        DisplayChildTasks(UpdraftSpriteManager);
        vxResetVertexStream();
    }
    FreeAllTasks();
    SweepDeferredFree(1);
    SetUpdraftSpriteTexlist(nullptr);
}
BENCHMARK(BM_UpdraftSprites)->Unit(benchmark::kMicrosecond);

void BM_PlainSprites(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    VxVector at[kSprites];
    for (int i = 0; i < kSprites; ++i)
        at[i] = {static_cast<float>(i % 10 - 5) * 8.0f, static_cast<float>(i / 10 - 3) * 8.0f, -120.0f};
    for (auto _ : state) {
        for (int i = 0; i < kSprites; ++i) {
            BindWalkerTexture(g_list, 0);
            DrawWalkerSprite(&at[i], 0.45f, 0, 0xFFFFFFFFu, true);
        }
        vxResetVertexStream();
    }
}
BENCHMARK(BM_PlainSprites)->Unit(benchmark::kMicrosecond);

}  // namespace
