// Stage 43's "_uv" land pass: µs for one frame's pass over 64 rows (32
// scrolling the texture coordinates of 200 vertices each, 32 writing the
// glow colour into 200 vertices each), beside a plain copy of those UVs and
// colours (four bytes a vertex) in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/uv_row_field.h"
#include "src/stg43/stg43.h"

namespace {

constexpr int kUvRows = 64;
constexpr int kUvVertices = 200;
constexpr size_t kUvBytes = size_t(kUvRows) * kUvVertices * 4;

void BM_Stage43UvPass64Rows(benchmark::State& state) {
    benchuv::UvField field(kUvRows, kUvVertices, 0xFF000000u);
    uint32_t frame = 0;
    for (auto _ : state) {
        Stage43AnimateRows(field.rows.data(), kUvRows, frame++);
        benchmark::DoNotOptimize(field.models[0].pwords[1]);
        benchmark::DoNotOptimize(field.models[1].vwords[5]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kUvBytes));
}
BENCHMARK(BM_Stage43UvPass64Rows)->Unit(benchmark::kMicrosecond);

void BM_Stage43PlainCopyOfTheUvs(benchmark::State& state) {
    std::vector<uint8_t> from(kUvBytes, 0x5A), to(kUvBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kUvBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kUvBytes));
}
BENCHMARK(BM_Stage43PlainCopyOfTheUvs)->Unit(benchmark::kMicrosecond);

}  // namespace
