// The water's rebuild (colour cycle, five ripples, the copy into the scratch
// and the texture step), beside a plain copy of the same vertices in the same
// run, the two sides timed in turn within every iteration:
//   BM_WaterRebuild/11   an 11 x 11 grid (121 vertices)
//   BM_WaterRebuild/64   a 64 x 64 grid (4,096 vertices, the scratch's largest)
// Counters: rebuild_us and copy_us (µs per rebuild and per copy) and
// rebuild_over_copy(_best) (their ratio over all iterations, and over the
// fastest of each side).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/side_timer.h"
#include "platform/low_memory.h"
#include "port/vx_chunk.h"
#include "src/stagecommon/water_surface.h"

namespace {

// The grid model below 4 GiB (the model refers to its lists in 32 bits).
struct WaterBenchGrid {
    std::vector<uint32_t, LowAllocator<uint32_t>> vwords;
    std::vector<uint16_t, LowAllocator<uint16_t>> pwords;
    VxChunkModel* model = LowNew<VxChunkModel>();
    explicit WaterBenchGrid(int side) {
        const uint32_t n = uint32_t(side * side);
        vwords.push_back(uint32_t(kVxChunkVertexColorPos) | ((1 + 4 * n) << 16));
        vwords.push_back(n << 16);
        for (int r = 0; r < side; ++r) {
            for (int m = 0; m < side; ++m) {
                const float x = float(m) * 451.59f, y = -2.05f, z = float(r) * 451.59f;
                uint32_t w[3];
                std::memcpy(w + 0, &x, 4);
                std::memcpy(w + 1, &y, 4);
                std::memcpy(w + 2, &z, 4);
                vwords.insert(vwords.end(), w, w + 3);
                vwords.push_back(0xC81E3384u + uint32_t(r) * 0x10100u);
            }
        }
        vwords.push_back(kVxChunkEnd);
        pwords = {8, 0x0001, 255};
        model->vlist = reinterpret_cast<int32_t*>(vwords.data());
        model->plist = reinterpret_cast<int16_t*>(pwords.data());
    }
    ~WaterBenchGrid() { LowDelete(model); }
    WaterBenchGrid(const WaterBenchGrid&) = delete;
    WaterBenchGrid& operator=(const WaterBenchGrid&) = delete;
};

void BM_WaterRebuild(benchmark::State& state) {
    const int side = int(state.range(0));
    WaterBenchGrid grid(side);
    // Five ripples spread over the grid, each reaching part of it.
    WaterRippleList list{};
    const float span = float(side) * 451.59f;
    for (int i = 0; i < kWaterRippleSlots; ++i)
        list.ripples[i] = WaterRipple{span * float(i + 1) / 6.0f, span * 0.5f, 800.0f, 1500, 60 + 40 * i, 80};
    list.count = kWaterRippleSlots;
    std::vector<uint32_t> copy(grid.vwords.size());
    SideTimer rebuild, plain;
    uint32_t frame = 0;
    for (auto _ : state) {
        auto t0 = SideTimer::Clock::now();
        const WaterRebuild done = RebuildWaterSurface(grid.model, &list, kSharedWaterRippleCap, frame++);
        auto t1 = SideTimer::Clock::now();
        std::memcpy(copy.data(), grid.vwords.data(), copy.size() * 4);
        auto t2 = SideTimer::Clock::now();
        benchmark::DoNotOptimize(done);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        rebuild.Add(t0, t1);
        plain.Add(t1, t2);
    }
    const double n = double(state.iterations());
    state.counters["rebuild_us"] = rebuild.total / n * 1e6;
    state.counters["copy_us"] = plain.total / n * 1e6;
    state.counters["rebuild_over_copy"] = plain.total > 0 ? rebuild.total / plain.total : 0.0;
    state.counters["rebuild_over_copy_best"] = plain.best > 0 ? rebuild.best / plain.best : 0.0;
}
BENCHMARK(BM_WaterRebuild)->Arg(11)->Arg(64);

}  // namespace
