// Ground queries over the land polygon cache: floor-below calls per ms with
// 1,000 and 8,000 cached triangles, sphere contact tests per ms against a pick
// of 192 triangles, and a full cache rebuild of 8,191 triangles in µs.
// The "_per_ms" counters are rates of iterations / 1000, so their per-second
// figure reads as calls per millisecond.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/task.h"
#include "land_patch.h"

namespace {

using benchland::Patch;
using benchland::Scene;

void FloorBelow(benchmark::State& state, int patchCount) {
    Scene scene(patchCount, 500, 4.0f);
    scene.Start();
    const float width = scene.Width();
    uint32_t seed = 12345;
    float sink = 0;
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        const float x = float(seed >> 8 & 0xFFFF) / 65536.0f * width;
        const float z = float(seed >> 4 & 0x3FF) / 1024.0f * 90.0f - 45.0f;
        sink += GetFloorBelow(x, 10.0f, z, nullptr);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["calls_per_ms"] =
        benchmark::Counter(double(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
    state.counters["cached_triangles"] = double(kLandCachePolygons - LandCacheFreePolygons());
    scene.Stop();
}
void BM_GetFloorBelow1000(benchmark::State& state) { FloorBelow(state, 2); }
void BM_GetFloorBelow8000(benchmark::State& state) { FloorBelow(state, 16); }
BENCHMARK(BM_GetFloorBelow1000);
BENCHMARK(BM_GetFloorBelow8000);

void BM_SphereQueryAgainst192(benchmark::State& state) {
    // A fine grid: a sphere of radius 15 picks more than the hit list holds, so
    // the pick is the full 192.
    Scene scene(1, 1000, 1.0f);
    scene.Start();
    LandSphereQuery q = {};
    q.radius = 15.0f;
    q.centre = {10.0f, 3.0f, 0.0f};
    q.velocity = {0.5f, -1.0f, 0.25f};
    const int picked = CollectNearbyLandPolygons(&q);
    const VxObject* object = &scene.patches[0]->node;
    int contacts = 0;
    for (auto _ : state) contacts += CollideSphereWithLandPolygons(object, &q, 0);
    benchmark::DoNotOptimize(contacts);
    state.counters["picked"] = picked;
    state.counters["queries_per_ms"] =
        benchmark::Counter(double(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
    scene.Stop();
}
BENCHMARK(BM_SphereQueryAgainst192);

void BM_FullCacheRebuild8191(benchmark::State& state) {
    // 16 patches of 500 triangles and one of 191: 8,191, the most the pool gives.
    Scene scene(16, 500, 4.0f);
    auto extra = std::make_unique<Patch>(scene.Width() + 10.0f, 0.0f, 1, 1, 4.0f);
    std::vector<uint16_t> strip = {0};
    // A strip of 193 vertices (191 triangles) over a zig-zag of vertices.
    std::vector<VxVector> zig;
    for (int i = 0; i < 193; ++i) zig.push_back({extra->node.pos[0] + float(i), float(i % 2), float(i % 2) * 2.0f});
    strip[0] = uint16_t(193);
    for (int i = 0; i < 193; ++i) strip.push_back(uint16_t(i));
    extra->vertices = zig;
    extra->indices = strip;
    extra->set.kindMaterial = 2u << 14;
    extra->set.primitiveCount = 1;
    extra->set.indices = extra->indices.data();
    extra->model.vertices = extra->vertices.data();
    extra->model.centre = {96, 0, 1};
    extra->model.radius = 100;
    scene.entries.push_back({extra->model.centre.x, 0, 1, 100, &extra->node, 0, 0, kLandSolid});
    scene.patches.push_back(std::move(extra));
    scene.table.entries = scene.entries.data();
    scene.table.entryCount = int16_t(scene.entries.size());
    scene.Start();
    for (auto _ : state) {
        InitLandPolygonCache();
        UpdateLandPolygonCache();
    }
    state.counters["cached_triangles"] = double(kLandCachePolygons - LandCacheFreePolygons());
    scene.Stop();
}
BENCHMARK(BM_FullCacheRebuild8191)->Unit(benchmark::kMicrosecond);

}  // namespace
