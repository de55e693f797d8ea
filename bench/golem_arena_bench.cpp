// The golem arenas' per-frame work outside drawing proper.
//   BM_GolemPillarTint/N   the pillar's glow: the colour of the frame and the
//                          tinted copy of a coloured-vertex chunk of N
//                          vertices into a scratch buffer (µs per frame;
//                          per 1,000 vertices at N = 1000)
//   BM_GolemRingLimiter    the radius limiter on player 0, alternating
//                          between the ring and the pit (ns per frame)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "src/boss/golem/boss_golem.h"
#include "src/object/ef_tint.h"
#include "src/player/player.h"
#include "src/kernel/task.h"
#include "tools/fixture/model_writer.h"

namespace {

void BM_GolemPillarTint(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<fixture::ChunkVertex> v;
    for (int i = 0; i < n; ++i) v.push_back({{float(i), float(i % 7), 0.0f}, {0, 0, 1}});
    const std::vector<uint32_t> words =
        fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(size_t(n), 0xC82878FFu)).Finish();
    std::vector<int32_t> scratch(size_t(n) * 4 + 16);
    uint32_t frame = 0;
    for (auto _ : state) {
        const uint32_t colour = GolemPillarColour(frame++);
        benchmark::DoNotOptimize(TintChunkVertexColours(colour, reinterpret_cast<const int32_t*>(words.data()),
                                                        scratch.data(), uint32_t(scratch.size())));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_GolemPillarTint)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

void BM_GolemRingLimiter(benchmark::State& state) {
    ObjectWork player{};
    ObjectWork* saved = PlayerObjectWorks[0];
    PlayerObjectWorks[0] = &player;
    RingRadiusLimit = kGolemRingRadius;
    uint32_t frame = 0;
    for (auto _ : state) {
        const bool pit = (frame++ & 64) != 0;
        player.pos = {260.0f, pit ? 60.0f : 150.0f, 90.0f};
        GolemRingExec();
        benchmark::DoNotOptimize(player.pos);
    }
    PlayerObjectWorks[0] = saved;
}
BENCHMARK(BM_GolemRingLimiter);

}  // namespace
