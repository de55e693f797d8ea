// Stage 32's flip-book and footprints: the flip-book's building over 2,000
// land entries beside one plain pass over the same entries, and two full
// footprint rings drawn off-screen (µs per frame) beside as many plain 3D
// sprites.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/offscreen_scene.h"
#include "port/render/vertex_stream.h"
#include "port/vx_object.h"
#include "port/vx_sprite.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/object/o_asioto.h"
#include "src/player/player.h"
#include "src/stg32/stg32_kinds.h"
#include "src/stg32/stg32_landmod.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"

namespace {

// ---- Flip-book building ----

// 2,000 entries: 100 groups of 8 frames, the other 1,200 entries more
// instances of those groups, in a mixed order.
struct BenchLand {
    std::vector<VxObject> nodes;
    std::vector<LandEntry> entries;
    LandTable table{};
    int dummyModel = 0;
    BenchLand() {
        constexpr int kEntries = 2000;
        nodes.resize(kEntries);
        entries.resize(kEntries);
        for (int i = 0; i < kEntries; ++i) {
            nodes[i].model = &dummyModel;  // never drawn here
            nodes[i].pos[0] = float(i);
            LandEntry& e = entries[i];
            e.object = &nodes[i];
            const uint32_t group = uint32_t((i * 37) % 100), frame = i < 800 ? uint32_t(i / 100) : 0u;
            e.groups = group << 8 | frame;
        }
        table.entryCount = kEntries;
        table.visibleCount = kEntries;
        table.entries = entries.data();
    }
};

void BM_CreateLandModChg(benchmark::State& state) {
    InstallAllocatorTable();
    FreeAllTasks();
    BenchLand land;
    for (auto _ : state) {
        Task* task = CreateLandModChg(&land.table);
        benchmark::DoNotOptimize(task);
        if (task != nullptr) FreeTask(task);
        SweepDeferredFree(1);
    }
    state.SetItemsProcessed(state.iterations() * land.table.entryCount);
}
BENCHMARK(BM_CreateLandModChg)->Unit(benchmark::kMicrosecond);

// The floor: one pass reading every entry's group word and node.
void BM_PlainEntryPass(benchmark::State& state) {
    BenchLand land;
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int i = 0; i < land.table.entryCount; ++i) {
            const LandEntry& e = land.table.entries[i];
            sum += (e.groups & 0xFFFFu) + (e.object->model != nullptr ? 1u : 0u);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * land.table.entryCount);
}
BENCHMARK(BM_PlainEntryPass)->Unit(benchmark::kMicrosecond);

// ---- Footprints ----

VxTexTableEntry g_table[kVxTextureTableSize];
VxTexInfo g_pool[kVxTextureTableSize];
uint32_t g_pixels[16 * 16];
VxRawTexture g_raw{g_pixels, 6, {0, 0}, 16, 16};
VxTexName g_name{&g_raw, kVxTexAttrRaw, {}};
VxTexlist g_list{&g_name, 1};

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-footprint-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        vxSetPerspective(10922, 4.0f / 3.0f, 0.5f, 1000.0f);
        vxIdentityMatrix(nullptr);
        for (auto& px : g_pixels) px = 0xFFFFFFFFu;
        vxInitTextureTable(g_table);
        vxInitTextureInfoPool(g_pool);
        g_name.globalIndex = 901;
        vxLoadTexlist(&g_list);
        InstallAllocatorTable();
        // The loaded texture under the footprint names.
        static VxTexName named[2] = {{"miu64_footprint", g_name.attributes, {}},
                                     {"miu64_footprintx", g_name.attributes, {}}};
        named[0].entry = named[1].entry = g_name.entry;
        const VxTexlist loaded{named, 2};
        AssignFootprintTextures(&loaded);
        return true;
    }();
    return ready;
}

struct LoopClock {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double Micros() const {
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
};

void FrameCounter(benchmark::State& state, const LoopClock& clock) {
    const double frames = static_cast<double>(state.iterations());
    state.counters["us_per_frame"] = frames > 0 ? clock.Micros() / frames : 0.0;
}

ObjectWork g_objects[2];
PlayerWork g_players[2];

void BM_FootprintRingsDrawn(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    FreeAllTasks();
    SweepDeferredFree(1);
    Task* tasks[2] = {};
    for (int p = 0; p < 2; ++p) {
        g_objects[p] = ObjectWork{};
        g_players[p] = PlayerWork{};
        g_objects[p].pos = {0.0f, -5.0f, -30.0f};
        g_players[p].characterId = int8_t(p == 0 ? 4 : 5);
        PlayerObjectWorks[p] = &g_objects[p];
        PlayerWorks[p] = &g_players[p];
        tasks[p] = CreateObjectAsiato(nullptr, p);
        if (tasks[p] == nullptr) return state.SkipWithError("no footprint task");
        FootprintRing* ring = FootprintRingOf(tasks[p]);
        for (int i = 0; i < 32; ++i) {
            g_players[p].draw.nodes[3] = {float(i % 8) * 4.0f - 14.0f, -5.0f, -20.0f - float(i / 8) * 3.0f - p};
            BuildFootprintQuad(p, TakeFootprintSlot(ring), 0);
        }
    }
    // One frame first: the device's first draws of a kind set up its state.
    for (Task* t : tasks) t->sortedDisplay(t);
    vxResetVertexStream();
    uint32_t frame = 0;
    const LoopClock clock;
    for (auto _ : state) {
        StageFrameCounter = frame++;
        for (Task* t : tasks) t->sortedDisplay(t);
        vxResetVertexStream();
    }
    FrameCounter(state, clock);
    state.SetItemsProcessed(state.iterations() * 64);
    FreeAllTasks();
    SweepDeferredFree(1);
    for (int p = 0; p < 2; ++p) PlayerObjectWorks[p] = nullptr, PlayerWorks[p] = nullptr;
}
BENCHMARK(BM_FootprintRingsDrawn)->Unit(benchmark::kMicrosecond);

// The same 64 quads as plain textured 3D sprites.
void BM_PlainSprites64(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    const VxSpriteFrame spriteFrame{32, 32, 16, 16, 0, 0, 256, 256, 0, 0};
    VxSprite sprite{0.0f, 0.0f, -20.0f, 0.1f, 0.1f, 0, &g_list, &spriteFrame};
    vxDrawSprite3D(0, &sprite, 0x20);  // the first draw of its kind sets the device up
    vxResetVertexStream();
    const LoopClock clock;
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            sprite.x = float(i % 16) - 8.0f;
            sprite.y = float(i / 16) - 2.0f;
            vxDrawSprite3D(0, &sprite, 0x20);
        }
        vxResetVertexStream();
    }
    FrameCounter(state, clock);
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_PlainSprites64)->Unit(benchmark::kMicrosecond);

}  // namespace
