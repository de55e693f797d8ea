// Stage 30's land animation: MB/s of the frame's rewrite of 200 animation rows
// of 500 vertices each (100 rows scrolling texture coordinates, 100 rows
// pulsing vertex colours; four bytes written per vertex), beside a plain copy
// of the same number of bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/player/key_anim.h"
#include "src/stg30/stg30_bg.h"

namespace {

constexpr int kRows = 200;
constexpr int kVertices = 500;
constexpr size_t kBytesPerFrame = size_t(kRows) * kVertices * 4;

// One model per row: a type-35 vertex chunk and a strip of (index, u, v)
// entries, with a key table of one key per vertex for the scroll rows.
struct RowModel {
    std::vector<int32_t> vwords;
    std::vector<int16_t> pwords;
    std::vector<int16_t> keys;
    VxChunkModel model{};
    VxObject node{};
    KeyAnimation source{};
    explicit RowModel(int seed) {
        vwords = {int32_t(35u | uint32_t(1 + 4 * kVertices) << 16), int32_t(uint32_t(kVertices) << 16)};
        for (int i = 0; i < kVertices; ++i) vwords.insert(vwords.end(), {0, 0, 0, int32_t(0xFFFFFFFFu)});
        vwords.push_back(255);
        pwords.resize(size_t(3) * kVertices);
        for (int i = 0; i < kVertices; ++i) pwords[size_t(3 * i)] = int16_t(i);
        keys = {1, 1, 0, kVertices};
        for (int i = 0; i < kVertices; ++i) keys.insert(keys.end(), {int16_t(i + seed), int16_t(seed - i)});
        model.vlist = vwords.data();
        model.plist = pwords.data();
        node.model = &model;
        source.keys = keys.data();
    }
};

struct Field {
    std::vector<RowModel> models;
    std::vector<UvcInfoRecord> rows;
    Field() {
        models.reserve(kRows);
        for (int i = 0; i < kRows; ++i) models.emplace_back(i);
        for (int i = 0; i < kRows; ++i) {
            UvcInfoRecord r{};
            r.mode = i % 2 == 0 ? 0u : 1u;
            r.node = &models[size_t(i)].node;
            r.source = &models[size_t(i)].source;
            r.uSpeed = int16_t(3 + i % 7);
            r.vSpeed = int16_t(5 + i % 11);
            rows.push_back(r);
        }
    }
};

void BM_Stage30LandAnimation200x500(benchmark::State& state) {
    Field field;
    uint32_t frame = 0;
    for (auto _ : state) {
        Stage30AnimateRows(field.rows.data(), kRows, frame++);
        benchmark::DoNotOptimize(field.models[0].pwords[1]);
        benchmark::DoNotOptimize(field.models[1].vwords[5]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytesPerFrame));
}
BENCHMARK(BM_Stage30LandAnimation200x500)->Unit(benchmark::kMicrosecond);

void BM_PlainCopySameBytes(benchmark::State& state) {
    std::vector<uint8_t> from(kBytesPerFrame, 0x5A), to(kBytesPerFrame);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kBytesPerFrame);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytesPerFrame));
}
BENCHMARK(BM_PlainCopySameBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
