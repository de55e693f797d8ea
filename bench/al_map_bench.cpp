// The gardens' map grid: a cell query (AL_GetMapCell) on 1,024 points spread
// over the grid, in nanoseconds per query, beside the same points read from a
// plain 40 x 32 array (the least a query must do: a bounds test, two scaled
// truncations and a load); and building the 16 cell lists at an area's start
// (1,280 cells scanned), in microseconds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/crt.h"
#include "bench/data_module_scene.h"
#include "port/qtx_datadll.h"
#include "src/kernel/memory.h"
#include "src/pomu/al_map.h"
#include "src/pomu/pomu_mode.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_garden_grids.h"

namespace {

// A folder of its own with the sample gardens' grids in its data module, and
// the neutral garden's lists built.
bool StartMapBench() {
    static bool started = false;
    static char folder[] = "/tmp/korvale-map-bench-XXXXXX";
    if (started) return true;
    if (!StartBenchDataFolder(folder)) return false;
    fixture::PeDataModuleBuilder module;
    fixture::WriteSampleGardenGrids(module, ".", nullptr);
    started = LoadBenchDataModule(module);
    AL_CurrentArea = kAreaNeutralGarden;
    AL_BuildMapPointLists();
    return started;
}

std::vector<VxVector> MapBenchPoints() {
    crt::srand(11);
    std::vector<VxVector> points(1024);
    for (VxVector& p : points) p = {crt::Rand01() * 300.0f - 150.0f, 0.0f, crt::Rand01() * 350.0f - 200.0f};
    return points;
}

void BM_GetMapCell(benchmark::State& state) {
    if (!StartMapBench()) {
        state.SkipWithError("no data module");
        return;
    }
    const std::vector<VxVector> points = MapBenchPoints();
    for (auto _ : state) {
        int32_t sum = 0;
        for (const VxVector& p : points) sum += AL_GetMapCell(&p);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}
BENCHMARK(BM_GetMapCell);

// The reference: the same points through a plain array.
void BM_PlainGridRead(benchmark::State& state) {
    const std::vector<uint32_t> codes = fixture::SampleGardenGridCodes(1);
    int32_t grid[40][32];
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 32; ++c) grid[r][c] = int32_t(codes[r * 32 + c]);
    const std::vector<VxVector> points = MapBenchPoints();
    for (auto _ : state) {
        int32_t sum = 0;
        for (const VxVector& p : points) {
            if (p.x < -150.0f || p.x > 150.0f || p.z < -200.0f || p.z > 150.0f) continue;
            sum += grid[int(p.z * 0.1f + 100.0f) - 80][int(p.x * 0.1f + 100.0f) - 84];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}
BENCHMARK(BM_PlainGridRead);

void BM_BuildMapPointLists(benchmark::State& state) {
    if (!StartMapBench()) {
        state.SkipWithError("no data module");
        return;
    }
    AL_CurrentArea = kAreaNeutralGarden;
    for (auto _ : state) {
        AL_BuildMapPointLists();
        benchmark::DoNotOptimize(AL_MapPointLists[1].count);
    }
    state.SetLabel("1,280 cells");
}
BENCHMARK(BM_BuildMapPointLists)->Unit(benchmark::kMicrosecond);

}  // namespace
