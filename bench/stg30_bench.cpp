// Stage 30's land animation: MB/s of the frame's rewrite of 200 animation rows
// of 500 vertices each (100 rows scrolling texture coordinates, 100 rows
// pulsing vertex colours; four bytes written per vertex), beside a plain copy
// of the same number of bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/uv_row_field.h"
#include "src/stg30/stg30_bg.h"

namespace {

constexpr int kRows = 200;
constexpr int kVertices = 500;
constexpr size_t kBytesPerFrame = size_t(kRows) * kVertices * 4;

void BM_Stage30LandAnimation200x500(benchmark::State& state) {
    benchuv::UvField field(kRows, kVertices, 0xFFFFFFFFu);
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
