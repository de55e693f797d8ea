// The space stages' land-table draw off-screen: 1,000 pads in front of the
// camera, all of group word 0.
//   BM_DrawLandTableEntries  the table's draw (its texture list, the group,
//                            depth and far-clip tests, each entry placed and
//                            drawn alone): µs per 1,000 entries (us_per_1000)
//                            and entries drawn per frame (draws).
//   BM_PlainChunkDraws       the same chunk models placed and drawn in a plain
//                            loop without any test: the same two counters.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <vector>

#include "bench/data_module_scene.h"
#include "port/qtx_datadll.h"
#include "port/render/vertex_stream.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/land/land.h"
#include "src/stagecommon/space_backdrop.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage24.h"

namespace {

VxTexTableEntry g_textureTable[kVxTextureTableSize];
VxTexInfo g_texturePool[kVxTextureTableSize];

constexpr int kEntries = 1000;

// 40 x 25 pads 25 apart, 50 below the eye, from 100 to 700 ahead (-z).
std::vector<std::array<float, 3>> Pads() {
    std::vector<std::array<float, 3>> pads;
    for (int i = 0; i < kEntries; ++i)
        pads.push_back({-500.0f + 25.0f * float(i % 40), -50.0f, -100.0f - 25.0f * float(i / 40)});
    return pads;
}

LandTable* Scene() {
    static LandTable* table = []() -> LandTable* {
        static char dir[] = "/tmp/korvale-stg32-land-bench-XXXXXX";
        if (!StartDataModuleBenchScene(dir, g_textureTable, g_texturePool)) return nullptr;
        fixture::PeDataModuleBuilder module;
        module.Export("objLandTable0032_tani",
                      fixture::AddStage24PadSet(module, Pads(), std::vector<uint32_t>(kEntries, 0u)));
        if (!LoadBenchDataModule(module)) return nullptr;
        return static_cast<LandTable*>(QTX_GetDataDllSymbol("objLandTable0032_tani"));
    }();
    return table;
}

void Finish(benchmark::State& state, double micros, double draws) {
    const double frames = double(state.iterations());
    state.counters["us_per_1000"] = frames > 0 ? micros / frames * (1000.0 / kEntries) : 0.0;
    state.counters["draws"] = frames > 0 ? draws / frames : 0.0;
}

void BM_DrawLandTableEntries(benchmark::State& state) {
    LandTable* table = Scene();
    if (table == nullptr) return state.SkipWithError("no off-screen device or data module");
    LandVisibleGroups[0] = 0xFFFFFFFFu;
    // One frame untimed: the shaders are made on first use.
    DrawLandTableEntries(table);
    vxResetVertexStream();
    double draws = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        vxIdentityMatrix(nullptr);
        draws += double(DrawLandTableEntries(table));
        vxResetVertexStream();
    }
    const double micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    Finish(state, micros, draws);
}
BENCHMARK(BM_DrawLandTableEntries)->Unit(benchmark::kMicrosecond);

void BM_PlainChunkDraws(benchmark::State& state) {
    LandTable* table = Scene();
    if (table == nullptr) return state.SkipWithError("no off-screen device or data module");
    vxSetTexlist(table->texlist);
    for (int i = 0; i < table->entryCount; ++i) vxDrawChunkModel(table->entries[i].object->chunkModel());
    vxResetVertexStream();
    double draws = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        vxIdentityMatrix(nullptr);
        vxSetTexlist(table->texlist);
        for (int i = 0; i < table->entryCount; ++i) {
            const VxObject* n = table->entries[i].object;
            if (!vxPushMatrix()) continue;
            vxTranslate(vxCurrentMatrix(), n->pos[0], n->pos[1], n->pos[2]);
            vxDrawChunkModel(n->chunkModel());
            vxPopMatrix();
            draws += 1.0;
        }
        vxResetVertexStream();
    }
    const double micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    Finish(state, micros, draws);
}
BENCHMARK(BM_PlainChunkDraws)->Unit(benchmark::kMicrosecond);

}  // namespace
