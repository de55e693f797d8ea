// Stage 22's per-frame work, each beside a reference measured in the same run:
//  - the ground's UV animation over 200 animated entries of 500 vertices
//    (µs per frame, MB/s of UV words rewritten; reference: a plain copy of the
//    same bytes);
//  - tinted copies of a 500-vertex coloured chunk into the scratch chunk, as
//    the flash land set makes them (vertices per ms; reference: the same
//    chunk copied without tinting);
//  - the ground marker's FindSurroundingSurfaces over 1,000 and 8,000 cached
//    triangles (µs per probe; reference: GetFloorBelow at the same points);
//  - the 38-plate kill scan of a point that no plate holds (reference: 38 bare
//    axis-aligned box tests).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "land_patch.h"
#include "src/player/key_anim.h"
#include "src/land/land_ground.h"
#include "src/object/ef_tint.h"
#include "src/stg22/stg22.h"
#include "tools/fixture/model_writer.h"

namespace {

constexpr int kEntries = 200;
constexpr int kVertices = 500;

// One animated entry: 500 strip vertices {index, u, v} and a one-key table.
struct UvEntry {
    std::vector<int16_t> words;
    std::vector<int16_t> keys;
    VxChunkModel model{};
    KeyAnimation anim{};
    UvEntry() {
        words.resize(3 * kVertices);
        for (int i = 0; i < kVertices; ++i) words[3 * i] = int16_t(i);
        keys = {1, 1, 0, int16_t(kVertices)};
        for (int j = 0; j < kVertices; ++j) {
            keys.push_back(int16_t(j));
            keys.push_back(int16_t(-j));
        }
        model.plist = words.data();
        anim = {0, 1, 1, nullptr, keys.data(), nullptr, nullptr};
    }
};

void BM_GroundUvFrame200x500(benchmark::State& state) {
    std::vector<UvEntry> entries(kEntries);
    uint32_t counter = 0;
    for (auto _ : state) {
        int32_t u = 0, v = 0;
        Stage22GroundUVOffset(counter++, &u, &v);
        for (UvEntry& e : entries) OffsetModelUV(&e.anim, &e.model, u, v);
        benchmark::DoNotOptimize(entries[0].words[1]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kEntries * kVertices * 4);
}
BENCHMARK(BM_GroundUvFrame200x500)->Unit(benchmark::kMicrosecond);

void BM_ReferenceCopySameBytes(benchmark::State& state) {
    std::vector<int16_t> from(size_t(kEntries) * kVertices * 2, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(int16_t));
        benchmark::DoNotOptimize(to[1]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kEntries * kVertices * 4);
}
BENCHMARK(BM_ReferenceCopySameBytes)->Unit(benchmark::kMicrosecond);

std::vector<uint32_t> ColouredChunk() {
    std::vector<fixture::ChunkVertex> v(kVertices);
    std::vector<uint32_t> colours(kVertices);
    for (int i = 0; i < kVertices; ++i) {
        v[size_t(i)] = {{float(i), 0.0f, float(i % 7)}, {0, 1, 0}};
        colours[size_t(i)] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    }
    return fixture::VertexChunkList().Colors(0, v, colours).Finish();
}

void BM_TintedCopy500(benchmark::State& state) {
    std::vector<uint32_t> chunk = ColouredChunk();
    std::vector<int32_t> scratch(kStage22ScratchWords);
    uint32_t counter = 0;
    for (auto _ : state) {
        const uint32_t colour = Stage22FlashColour(counter++, VxVector{10.0f, 20.0f, 30.0f});
        benchmark::DoNotOptimize(TintChunkVertexColours(colour, reinterpret_cast<const int32_t*>(chunk.data()),
                                                        scratch.data(), kStage22ScratchWords));
    }
    state.counters["vertices/ms"] =
        benchmark::Counter(double(state.iterations()) * kVertices / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TintedCopy500)->Unit(benchmark::kMicrosecond);

void BM_ReferencePlainCopy500(benchmark::State& state) {
    std::vector<uint32_t> chunk = ColouredChunk();
    std::vector<int32_t> scratch(kStage22ScratchWords);
    for (auto _ : state) {
        std::memcpy(scratch.data(), chunk.data(), chunk.size() * 4);
        benchmark::DoNotOptimize(scratch[5]);
    }
    state.counters["vertices/ms"] =
        benchmark::Counter(double(state.iterations()) * kVertices / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReferencePlainCopy500)->Unit(benchmark::kMicrosecond);

void SurroundingProbes(benchmark::State& state, bool reference) {
    const int triangles = int(state.range(0));
    benchland::Scene scene(triangles / 500, 500, 4.0f);
    scene.Start();
    const float width = scene.Width();
    uint32_t seed = 12345;
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        const float x = float(seed >> 8 & 0xFFFF) / 65536.0f * width;
        if (reference) {
            benchmark::DoNotOptimize(GetFloorBelow(x, 5.0f, 1.0f, nullptr));
        } else {
            LandSurroundQuery q = {};
            q.point = {x, 5.0f, 1.0f};
            benchmark::DoNotOptimize(FindSurroundingSurfaces(&q));
        }
    }
    scene.Stop();
}
void BM_FindSurroundingSurfaces(benchmark::State& state) { SurroundingProbes(state, false); }
void BM_ReferenceGetFloorBelow(benchmark::State& state) { SurroundingProbes(state, true); }
BENCHMARK(BM_FindSurroundingSurfaces)->Arg(1000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceGetFloorBelow)->Arg(1000)->Arg(8000)->Unit(benchmark::kMicrosecond);

void BM_KillPlateScan38(benchmark::State& state) {
    const VxVector p = {0.0f, 0.0f, 0.0f};
    const VxVector g = {0.0f, -1.0f, 0.0f};
    for (auto _ : state) benchmark::DoNotOptimize(Stage22FindKillPlate(p, g));
}
BENCHMARK(BM_KillPlateScan38);

void BM_ReferenceBareBoxTests38(benchmark::State& state) {
    struct Box {
        float x0, x1, y0, y1, z0, z1;
    };
    std::vector<Box> boxes;
    for (int i = 0; i < 38; ++i) {
        const float c = -3000.0f - 100.0f * float(i);
        boxes.push_back({c - 200, c + 200, -30, 0, c - 200, c + 200});
    }
    volatile float px = 0.0f, py = 0.0f, pz = 0.0f;
    for (auto _ : state) {
        int found = -1;
        const float x = px, y = py, z = pz;
        for (int i = 0; i < 38; ++i) {
            const Box& b = boxes[size_t(i)];
            if (x > b.x0 && x < b.x1 && y > b.y0 && y < b.y1 && z > b.z0 && z < b.z1) {
                found = i;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ReferenceBareBoxTests38);

}  // namespace
