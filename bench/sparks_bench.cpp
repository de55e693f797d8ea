// The sparks of the explosion flash.
//   BM_TrailSparksFull  a ring started full (254 trail sparks), moved (with
//                       their five predicted points) and drawn once a frame
//                       while 3 new sparks a frame come in; it settles at 240
//                       (3 a frame living 80 frames); heap allocations a frame
//                       (0: the ring is fixed)
//   BM_FlashBursts      n bursts running side by side (their sprites, sparks
//                       and tasks) over their 21 frames, execs only
#include <benchmark/benchmark.h>

#include "bench/offscreen_scene.h"
#include "port/render/vertex_stream.h"
#include "port/vx_texlist.h"
#include "src/memory.h"
#include "src/object/ef_flash.h"
#include "src/object/ef_sparks.h"
#include "src/particlecore.h"
#include "src/task.h"

namespace {

VxTexTableEntry g_table[kVxTextureTableSize];
VxTexInfo g_pool[kVxTextureTableSize];
uint32_t g_pixels[16 * 16];
VxRawTexture g_raw{g_pixels, 6, {0, 0}, 16, 16};
VxTexName g_names[1];
VxTexlist g_list{g_names, 1};

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-sparks-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        vxSetPerspective(10922, 4.0f / 3.0f, 0.5f, 1000.0f);
        vxIdentityMatrix(nullptr);
        for (auto& px : g_pixels) px = 0xFFFFFFFFu;
        vxInitTextureTable(g_table);
        vxInitTextureInfoPool(g_pool);
        VxTexName raw{&g_raw, kVxTexAttrRaw, {}};
        raw.globalIndex = 902;
        VxTexlist one{&raw, 1};
        vxLoadTexlist(&one);
        g_names[0].name = "p_exp";
        g_names[0].attributes = raw.attributes;
        g_names[0].entry = raw.entry;
        AssignTrailSparkTexture(&g_list);
        InstallAllocatorTable();
        return true;
    }();
    return ready;
}

void BM_TrailSparksFull(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    FreeAllTasks();
    SweepDeferredFree(1);
    const VxVector v{0.0f, 0.3f, 0.0f};
    for (int i = 0; i < kSparkRingLive; ++i) {
        const VxVector at{static_cast<float>(i % 41 - 20), static_cast<float>(i % 31 - 15), -30.0f - (i % 7)};
        AddTrailSpark(&v, &at, 0.2f, -100000.0f);
    }
    size_t heapAllocations = 0;
    int frames = 0;
    for (auto _ : state) {
        const size_t before = GameBlocksHeld();
        for (int i = 0; i < 3; ++i) {
            const VxVector at{static_cast<float>(frames % 41 - 20), 0.0f, -30.0f};
            AddTrailSpark(&v, &at, 0.2f, -100000.0f);
        }
        const size_t after = GameBlocksHeld();
        if (after > before) heapAllocations += after - before;
        if (TrailSparkTask == nullptr) return state.SkipWithError("the sparks ended");
        SpSparkExec(TrailSparkTask);
        SelectTrailSparkTexture(TrailSparkTask);
        vxResetVertexStream();
        ++frames;
    }
    state.counters["sparks"] = TrailSparks != nullptr ? TrailSparks->count : 0;
    state.counters["heap_allocs_per_frame"] = frames > 0 ? static_cast<double>(heapAllocations) / frames : 0.0;
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_TrailSparksFull)->Unit(benchmark::kMicrosecond);

void BM_FlashBursts(benchmark::State& state) {
    InstallAllocatorTable();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        FreeAllTasks();
        SweepDeferredFree(1);
        CreateParticleCoreTask();
        for (int i = 0; i < n; ++i) CreateFlash(static_cast<float>(i), 0.0f, 0.0f, 20.0f);
        for (int f = 0; f < 21; ++f) ExecAllTaskLevels();
    }
    state.counters["frames"] = benchmark::Counter(21.0 * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_FlashBursts)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
