// Shared stage helpers.
//   BM_AdvanceOnRoute    one step of 7.5 units along an 88-point route (a car
//                        driving it end to end and round again); ns per call
//   BM_SumOfSines        the three-row sway sum; ns per call
//   BM_TableSine         one table sine, the reference for the two above
//   BM_TintStageModels   the stage tint over seven models of 64 coloured
//                        vertices on a stage entry (the data's colours put
//                        back first, as a new load of the data does); µs
//   BM_CopyColours       the same put-back alone (a plain copy of the colours),
//                        the reference
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "src/land/pathctrl.h"
#include "src/stagecommon/stage_helpers.h"
#include "tools/fixture/model_writer.h"

namespace {

constexpr int kRoutePoints = 88;

std::vector<VxVector> MakeRoute() {
    std::vector<VxVector> p;
    for (int i = 0; i < kRoutePoints; ++i) {
        const float a = static_cast<float>(i) * 0.07f;
        p.push_back(VxVector{std::sin(a) * 900.0f, std::sin(a * 3.0f) * 20.0f, static_cast<float>(i) * 60.0f});
    }
    return p;
}

void BM_AdvanceOnRoute(benchmark::State& state) {
    const std::vector<VxVector> points = MakeRoute();
    PathRecord route{};
    route.kind = 0;
    route.count = kRoutePoints;
    route.points = points.data();
    int32_t index = 0;
    float fraction = 0.0f;
    VxVector out{};
    for (auto _ : state) {
        if (AdvanceOnRoute(&route, &index, &fraction, 7.5f, &out) != 0) {
            index = 0;
            fraction = 0.0f;
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_AdvanceOnRoute);

void BM_SumOfSines(benchmark::State& state) {
    const SineRow rows[3] = {{3, 0.5f}, {7, 0.25f}, {11, 0.125f}};
    int32_t t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SumOfSines(t, rows));
        t += 37;
    }
}
BENCHMARK(BM_SumOfSines);

void BM_TableSine(benchmark::State& state) {
    int32_t t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vxSin(t));
        t += 37;
    }
}
BENCHMARK(BM_TableSine);

struct TintModels {
    std::vector<std::vector<uint32_t>> words;
    std::vector<uint32_t> colours;
    std::vector<VxChunkModel> models;
    std::vector<VxChunkModel*> list;
    TintModels() {
        std::vector<fixture::ChunkVertex> v;
        for (int i = 0; i < 64; ++i) {
            v.push_back({{float(i), 0, 0}, {0, 0, 1}});
            colours.push_back(0x10203040u + 0x01010101u * static_cast<uint32_t>(i));
        }
        for (int m = 0; m < 7; ++m) words.push_back(fixture::VertexChunkList().Colors(0, v, colours).Finish());
        models.resize(7);
        for (int m = 0; m < 7; ++m) {
            models[m].vlist = reinterpret_cast<int32_t*>(words[m].data());
            list.push_back(&models[m]);
        }
    }
    // The data as a new load gives it.
    void Reload() {
        for (auto& w : words)
            for (size_t i = 0; i < colours.size(); ++i) w[2 + 4 * i + 3] = colours[i];
    }
};

void BM_TintStageModels(benchmark::State& state) {
    TintModels t;
    for (auto _ : state) {
        t.Reload();
        TintStageModels(t.list.data(), 7);
        benchmark::DoNotOptimize(t.words[6][5]);
    }
    ForgetStageModelTints();
}
BENCHMARK(BM_TintStageModels)->Unit(benchmark::kMicrosecond);

void BM_CopyColours(benchmark::State& state) {
    TintModels t;
    for (auto _ : state) {
        t.Reload();
        benchmark::DoNotOptimize(t.words[6][5]);
    }
}
BENCHMARK(BM_CopyColours)->Unit(benchmark::kMicrosecond);

}  // namespace
