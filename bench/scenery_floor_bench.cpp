// The floor below a point over a flat land of 8 x 8 cells of 50 units, with
// the solid scenery's model objects in the land's dynamic collision list.
//   BM_FloorBelowBare             no model objects: the reference; calls per ms
//   BM_FloorBelowModelObjects100  100 model objects (squares of half size 10,
//                                 5 above the land, 40 apart, all switched on
//                                 as if a player were near); calls per ms
// The points are drawn over the whole land, so most calls meet a few objects
// (the near list takes those within their radius + 40 of the point).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "flat_land.h"
#include "platform/low_memory.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"
#include "src/stagecommon/model_colli.h"

namespace {

constexpr int kObjects = 100;
constexpr float kSpacing = 40.0f;

// A flat square of half size 10 at y = 5: the model object's collision object.
struct Square {
    VxVector vertices[4] = {{-10, 5, -10}, {-10, 5, 10}, {10, 5, -10}, {10, 5, 10}};
    uint16_t indices[4] = {0, 1, 2, 3};
    LandMeshSet set{};
    LandCollisionModel model{};
    VxObject node{};
    Square() {
        set.kindMaterial = 1u << 14;
        set.primitiveCount = 1;
        set.indices = indices;
        model.vertices = vertices;
        model.meshSets = &set;
        model.meshSetCount = 1;
        model.centre = {0, 5, 0};
        model.radius = 15.0f;
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

void FloorBelow(benchmark::State& state, int objects) {
    // The land's records refer to each other in 32 bits: below 4 GiB.
    auto* land = LowNew<benchland::FlatLand>(8, 50.0f);
    Square* square = LowNew<Square>();
    for (int i = 0; i < objects; ++i) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "model");
        t->objectWork->nextAction = 1;
        t->objectWork->pos = {(float(i % 10) - 4.5f) * kSpacing, 0.0f, (float(i / 10) - 4.5f) * kSpacing};
        ModelColliInit(t, &square->node, nullptr, nullptr, ModelColliDisplay::kStage6);
        t->objectWork->flags |= 0x100;
    }
    UpdateLandPolygonCache();
    uint32_t seed = 12345;
    float sink = 0;
    int onObjects = 0;
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        const float x = float(seed >> 8 & 0x3FF) / 1024.0f * 390.0f - 195.0f;
        const float z = float(seed >> 18 & 0x3FF) / 1024.0f * 390.0f - 195.0f;
        const float floor = GetFloorBelow(x, 20.0f, z, nullptr);
        sink += floor;
        onObjects += floor > 1.0f ? 1 : 0;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["calls_per_ms"] =
        benchmark::Counter(double(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
    state.counters["listed"] = double(LandDynamicCount);
    state.counters["on_objects_share"] = state.iterations() > 0 ? double(onObjects) / double(state.iterations()) : 0;
    FreeAllTasks();
    SweepDeferredFree(1);
    LowDelete(square);
    LowDelete(land);
}

void BM_FloorBelowBare(benchmark::State& state) { FloorBelow(state, 0); }
void BM_FloorBelowModelObjects100(benchmark::State& state) { FloorBelow(state, kObjects); }
BENCHMARK(BM_FloorBelowBare);
BENCHMARK(BM_FloorBelowModelObjects100);

}  // namespace
