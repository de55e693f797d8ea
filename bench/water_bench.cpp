// Stage 7's water height query and floating debris, each beside a bare
// reference of the same work.
//   BM_WaterHeight          GetWaterSurfaceHeight over the sample water (16
//                           surfaces, the query's level cycling 0-2, points
//                           spread over the stage); ns per call
//   BM_BareSixteenBoxes     the reference: a point tested strictly inside 16
//                           boxes in a plain array, first hit wins; ns per call
//   BM_DebrisSteady         one exec of the debris task (1,270 particles)
//                           with the viewer still: the current's drift alone;
//                           us per frame
//   BM_DebrisAllPutBack     the same with the viewer leaping 1,000 each frame,
//                           so every particle is put back near the rim; us
//                           per frame
//   BM_AddVector1270        the reference: a vector added to 1,270 points; us
//                           per frame
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "port/qtx_datadll.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/stg07/debris.h"
#include "src/stg07/water.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/water_stage7_data.h"

namespace {

// Points over the stage, drawn once.
std::vector<VxVector> QueryPoints() {
    std::vector<VxVector> points;
    uint32_t seed = 12345;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1103515245u + 12345u;
        const float x = float(seed >> 8 & 0x3FF) / 1024.0f * 1400.0f - 700.0f;
        seed = seed * 1103515245u + 12345u;
        const float z = float(seed >> 8 & 0x3FF) / 1024.0f * 1400.0f - 800.0f;
        points.push_back({x, 0.0f, z});
    }
    return points;
}

void BM_WaterHeight(benchmark::State& state) {
    InstallAllocatorTable();
    testtree::ResourceTree tree;
    fixture::PeDataModuleBuilder b;
    fixture::AddWaterStage7Data(b);
    tree.WriteData("DLL/Win32/Data_DLL.dll", b.Build());
    if (LoadDataModule() != 1) {
        state.SkipWithError("no data module");
        return;
    }
    Task* manager = StartSuimenManager();
    const std::vector<VxVector> points = QueryPoints();
    float sink = 0.0f;
    int hits = 0;
    size_t i = 0;
    for (auto _ : state) {
        WaterLevel = int32_t(i % 3);
        const float h = GetWaterSurfaceHeight(&points[i & 4095]);
        sink += h;
        hits += h > kNoWaterHeight ? 1 : 0;
        ++i;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["hit_share"] = state.iterations() > 0 ? double(hits) / double(state.iterations()) : 0.0;
    if (manager != nullptr) FreeTask(manager);
    SweepDeferredFree(1);
    ForgetWaterSurfaceData();
    ReleaseDataModule();
    WaterLevel = 0;
}
BENCHMARK(BM_WaterHeight);

void BM_BareSixteenBoxes(benchmark::State& state) {
    struct Box {
        float minX, maxX, minZ, maxZ, y;
    };
    std::vector<Box> boxes;
    for (int k = 0; k < 16; ++k) {
        const float x = float(k % 4) * 300.0f - 500.0f, z = float(k / 4) * 300.0f - 600.0f;
        boxes.push_back({x - 50.0f, x + 50.0f, z - 40.0f, z + 40.0f, float(k)});
    }
    const std::vector<VxVector> points = QueryPoints();
    float sink = 0.0f;
    size_t i = 0;
    for (auto _ : state) {
        const VxVector& p = points[i & 4095];
        float h = -100000.0f;
        for (const Box& box : boxes)
            if (p.x > box.minX && p.x < box.maxX && p.z > box.minZ && p.z < box.maxZ) {
                h = box.y;
                break;
            }
        sink += h;
        ++i;
    }
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_BareSixteenBoxes);

void Debris(benchmark::State& state, float leap) {
    InstallAllocatorTable();
    ObjectWork player{};
    ObjectWork* savedPlayer = PlayerObjectWorks[0];
    PlayerObjectWorks[0] = &player;
    Task* t = StartMizugomi(nullptr);
    if (t == nullptr) {
        PlayerObjectWorks[0] = savedPlayer;
        state.SkipWithError("no debris task");
        return;
    }
    uint32_t frame = 0;
    for (auto _ : state) {
        StageFrameCounter = ++frame;
        player.pos.x = (frame & 1) != 0 ? leap : 0.0f;
        MizugomiExec(t);
    }
    FreeTask(t);
    SweepDeferredFree(1);
    PlayerObjectWorks[0] = savedPlayer;
}

void BM_DebrisSteady(benchmark::State& state) { Debris(state, 0.0f); }
BENCHMARK(BM_DebrisSteady)->Unit(benchmark::kMicrosecond);

void BM_DebrisAllPutBack(benchmark::State& state) { Debris(state, 1000.0f); }
BENCHMARK(BM_DebrisAllPutBack)->Unit(benchmark::kMicrosecond);

void BM_AddVector1270(benchmark::State& state) {
    std::vector<VxVector> points(kDebrisParticleCount, VxVector{1.0f, 2.0f, 3.0f});
    uint32_t frame = 0;
    for (auto _ : state) {
        const float s = float(++frame & 1) * 0.001f;
        for (VxVector& p : points) {
            p.x += s;
            p.y += s;
            p.z += s;
        }
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(BM_AddVector1270)->Unit(benchmark::kMicrosecond);

}  // namespace
