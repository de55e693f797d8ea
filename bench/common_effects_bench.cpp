// The common effects.
//   BM_EffectParticles  n smoke puffs (512: the pool, 2,000: pool and heap)
//                       updated and drawn once a frame; frames per ms and the
//                       heap allocations a frame makes to keep n alive
//   BM_TintChunk        vertex tinting of a 4,000-vertex chunk in MB/s beside
//                       copy_MB_per_s (a plain copy of the same bytes, timed in
//                       the same run)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/effect_bench_scene.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "src/kernel/memory.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"

namespace {

using Clock = std::chrono::steady_clock;

// The dust run by name, all on the one white texture.
bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-effects-bench-XXXXXX";
        static const char* names[8] = {"dust01", "dust02", "dust03", "dust04", "dust05", "dust06", "dust07", "dust08"};
        return effectbench::StartEffectBenchScene(dir, names, 8, 901, AssignCommonEffectTextures);
    }();
    return ready;
}

void BM_EffectParticles(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    const int n = static_cast<int>(state.range(0));
    FreeAllTasks();
    SweepDeferredFree(1);
    CreateParticleCoreTask();
    ExecTaskLevel(1);
    ParticleEmitter* e = CommonEmitter(kEmitSmokePuffNear);
    auto live = [e] {
        int count = 0;
        for (ParticleNode* p = e->particles; p; p = p->next) ++count;
        return count;
    };
    size_t heapAllocations = 0;
    int frames = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        // Refill to n: the particles that died this frame come back.
        const size_t before = GameBlocksHeld();
        for (int i = live(); i < n; ++i) {
            const VxVector at{static_cast<float>(i % 41 - 20), static_cast<float>(i % 31 - 15), -30.0f - (i % 7)};
            const VxVector v{0.0f, 0.01f, 0.0f};
            SpawnSmokePuffNear(&at, &v, 1.5f);
        }
        const size_t after = GameBlocksHeld();
        if (after > before) heapAllocations += after - before;
        ParticleCoreUpdate(ParticleCoreTaskPtr);
        ParticleCoreDraw(ParticleCoreTaskPtr);
        vxResetVertexStream();
        SweepDeferredFree(1);
        ++frames;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    state.counters["frames_per_ms"] = ms > 0 ? frames / ms : 0.0;
    state.counters["heap_allocs_per_frame"] = frames > 0 ? static_cast<double>(heapAllocations) / frames : 0.0;
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_EffectParticles)->Arg(512)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_TintChunk(benchmark::State& state) {
    constexpr uint32_t kVertices = 4000;
    std::vector<int32_t> chunk(2 + 4 * kVertices + 1);
    chunk[0] = static_cast<int32_t>(kVxChunkVertexColorPos | ((1u + 4u * kVertices) << 16));
    chunk[1] = static_cast<int32_t>(kVertices << 16);
    for (uint32_t i = 0; i < kVertices; ++i) chunk[2 + 4 * i + 3] = static_cast<int32_t>(0xFF804020u + i);
    chunk.back() = kVxChunkEnd;
    std::vector<int32_t> out(chunk.size() + 8), copy(chunk.size());
    const size_t bytes = chunk.size() * sizeof(int32_t);
    double tintSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        benchmark::DoNotOptimize(
            TintChunkVertexColours(0x80FF8040u, chunk.data(), out.data(), static_cast<uint32_t>(out.size())));
        const auto b = Clock::now();
        std::memcpy(copy.data(), chunk.data(), bytes);
        benchmark::ClobberMemory();
        const auto c = Clock::now();
        tintSeconds += std::chrono::duration<double>(b - a).count();
        copySeconds += std::chrono::duration<double>(c - b).count();
    }
    const double total = static_cast<double>(bytes) * static_cast<double>(state.iterations()) / 1e6;
    state.counters["MB_per_s"] = tintSeconds > 0 ? total / tintSeconds : 0.0;
    state.counters["copy_MB_per_s"] = copySeconds > 0 ? total / copySeconds : 0.0;
}
BENCHMARK(BM_TintChunk)->Unit(benchmark::kMicrosecond);

}  // namespace
