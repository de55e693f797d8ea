// Stage 27's lamp pulses, beside a reference measured in the same run:
//   BM_Stage27LampPulsesBesideCopy  one background step of 200 lamps of 500
//                                   coloured vertices each (the lamp table of
//                                   a data module built here, every lamp's
//                                   first vertex chunk rewritten in place with
//                                   its pulse colour), beside a plain copy of
//                                   the same vertices (16 bytes each) into a
//                                   buffer of their size: MB/s of vertex
//                                   bytes each side (lamps_MBps, copy_MBps)
//                                   and copy_over_lamps(_best).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/data_module_scene.h"
#include "bench/side_timer.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/stg27/stg27.h"
#include "src/stg27/stg27_bg.h"
#include "port/vx_chunk.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/sample_stage0.h"
#include "tools/fixture/module_model_writers.h"

namespace {

constexpr int kLamps = 200, kLampVertices = 500;
constexpr double kLampBytes = double(kLamps) * kLampVertices * 16.0;

// The lamps: each a node of a chunk model whose first chunk holds 500
// coloured vertices, the rows {node, phase} and their count.
void AddLampModule(fixture::PeDataModuleBuilder& module) {
    std::vector<uint32_t> rows;
    std::vector<uint32_t> nodes;
    for (int i = 0; i < kLamps; ++i) {
        std::vector<fixture::ChunkVertex> v;
        std::vector<uint32_t> colours;
        for (int k = 0; k < kLampVertices; ++k) {
            v.push_back({{float(k % 25), 0.0f, float(k / 25)}, {0, 1, 0}});
            colours.push_back(0xFF000000u);
        }
        const std::vector<uint32_t> vwords = fixture::VertexChunkList().Colors(0, v, colours).Finish();
        const std::vector<uint16_t> pwords =
            fixture::PolygonChunkList().Strips(64, 0, {4}, {{0}, {1}, {25}, {26}}).Finish();
        const float centre[3] = {12.0f, 0.0f, 10.0f};
        nodes.push_back(fixture::AddModuleNode(module, fixture::AddChunkModel(module, vwords, pwords, centre, 20.0f),
                                               float(i), 0, 0));
        rows.insert(rows.end(), {0u, uint32_t(i % 4)});
    }
    const uint32_t table = fixture::AddWordBlock(module, rows);
    for (int i = 0; i < kLamps; ++i) module.SetPointer(table + uint32_t(8 * i), nodes[size_t(i)]);
    module.Export("ligc_stg27", table);
    module.Export("ligcCount_stg27", module.AddWords({uint32_t(kLamps)}));
}

void BM_Stage27LampPulsesBesideCopy(benchmark::State& state) {
    static char folder[] = "/tmp/korvale-stg27-lamps-XXXXXX";
    static VxTexTableEntry table[kVxTextureTableSize];
    static VxTexInfo pool[kVxTextureTableSize];
    if (!StartDataModuleBenchScene(folder, table, pool)) return state.SkipWithError("no off-screen scene");
    fixture::PeDataModuleBuilder module;
    AddLampModule(module);
    if (!LoadBenchDataModule(module)) return state.SkipWithError("the data module does not load");
    Stage27TakeData();
    if (Stage27DataNow.lampCount != kLamps) return state.SkipWithError("the lamp table was not taken");
    Task* bg = CreateTaskWithWorks(kTaskWorkObject, 1, &stg27::LightAnimExec, "BgInit");
    if (bg == nullptr) return state.SkipWithError("no background task");
    std::vector<uint8_t> source(size_t(kLampBytes), 0x5A), copy(size_t(kLampBytes), 0);
    SideTimer lamps, plain;
    int64_t steps = 0;
    for (auto _ : state) {
        const auto t0 = SideTimer::Clock::now();
        stg27::LightAnimExec(bg);
        const auto t1 = SideTimer::Clock::now();
        std::memcpy(copy.data(), source.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        const auto t2 = SideTimer::Clock::now();
        lamps.Add(t0, t1);
        plain.Add(t1, t2);
        ++steps;
    }
    // The last pulse reached the vertices.
    const VxObject* node = Stage27DataNow.lamps[0].node;
    const int32_t* chunk = node->chunkModel()->vlist.get();
    benchmark::DoNotOptimize(chunk[5]);
    const double n = steps > 0 ? double(steps) : 1.0;
    state.counters["lamps"] = kLamps;
    state.counters["vertices_per_lamp"] = kLampVertices;
    state.counters["lamps_MBps"] = lamps.total > 0 ? kLampBytes * n / lamps.total / 1e6 : 0.0;
    state.counters["copy_MBps"] = plain.total > 0 ? kLampBytes * n / plain.total / 1e6 : 0.0;
    state.counters["copy_over_lamps"] = plain.total > 0 ? lamps.total / plain.total : 0.0;
    state.counters["copy_over_lamps_best"] = plain.best > 0 ? lamps.best / plain.best : 0.0;
    FreeTask(bg);
    SweepDeferredFree(1);
    Stage27ForgetData();
}
BENCHMARK(BM_Stage27LampPulsesBesideCopy)->Iterations(500)->Unit(benchmark::kMillisecond);

}  // namespace
