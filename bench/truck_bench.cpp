// The surface probe the wrecks and crash pieces of stage 13's road use: a
// surrounding-surface query per probe on land of 10,000 triangles (20 patches
// of 500), beside the floor-below query over the same points as the reference.
// The "_per_ms" counters are rates of iterations / 1000, so their per-second
// figure reads as calls per millisecond.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "land_patch.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"

namespace {

using benchland::Scene;

template <class Probe>
void Probes(benchmark::State& state, Probe probe) {
    Scene scene(20, 500, 4.0f);
    scene.Start();
    const float width = scene.Width();
    uint32_t seed = 4646;
    float sink = 0;
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        const float x = float(seed >> 8 & 0xFFFF) / 65536.0f * width;
        const float z = float(seed >> 4 & 0x3FF) / 1024.0f * 90.0f - 45.0f;
        sink += probe(x, z);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["calls_per_ms"] =
        benchmark::Counter(double(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
    state.counters["cached_triangles"] = double(kLandCachePolygons - LandCacheFreePolygons());
    scene.Stop();
}

void BM_FindSurroundingSurfaces10000(benchmark::State& state) {
    Probes(state, [](float x, float z) {
        LandSurroundQuery q = {};
        q.point = {x, 10.0f, z};
        return float(FindSurroundingSurfaces(&q)) + q.hits[0].value;
    });
}
void BM_GetFloorBelow10000(benchmark::State& state) {
    Probes(state, [](float x, float z) { return GetFloorBelow(x, 10.0f, z, nullptr); });
}
BENCHMARK(BM_FindSurroundingSurfaces10000);
BENCHMARK(BM_GetFloorBelow10000);

}  // namespace
