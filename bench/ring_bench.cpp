// A thousand placed rings.
//   BM_ThousandRings   one frame of 1,000 idle rings: their execs, the
//                      collision pass and the one ring-model pass that draws
//                      them all (off-screen); µs per frame, beside
//                      empty_tasks_us (1,000 tasks of an empty exec run through
//                      the same task pass, timed in the same run)
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/offscreen_scene.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "src/land/c_colli.h"
#include "src/kernel/memory.h"
#include "src/object/o_ring.h"
#include "src/player/player.h"
#include "src/kernel/task.h"
#include "tools/fixture/model_writer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRings = 1000;

// A flat square chunk model in one vertex colour.
struct FlatSquare {
    std::vector<uint32_t> vwords;
    std::vector<uint16_t> pwords;
    VxChunkModel model{};
    FlatSquare(float half, uint32_t rgba) {
        using fixture::ChunkVertex;
        const std::vector<ChunkVertex> v = {{{-half, half, 0}, {0, 0, 1}},
                                            {{-half, -half, 0}, {0, 0, 1}},
                                            {{half, half, 0}, {0, 0, 1}},
                                            {{half, -half, 0}, {0, 0, 1}}};
        vwords = fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, rgba)).Finish();
        pwords = fixture::PolygonChunkList().Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish();
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
    }
};

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-ring-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        vxSetPerspective(10922, 4.0f / 3.0f, 0.5f, 1000.0f);
        vxIdentityMatrix(nullptr);
        InstallAllocatorTable();
        return true;
    }();
    return ready;
}

void Idle(Task*) {}

void BM_ThousandRings(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    FreeAllTasks();
    SweepDeferredFree(1);
    CollisionResetAll();
    // A viewer at the eye keeps every ring within its range.
    static ObjectWork viewer{};
    PlayerObjectWorks[0] = &viewer;
    static FlatSquare nearModel(1.0f, 0xFFD040FFu), middleModel(1.0f, 0xFFD040FFu), farModel(1.0f, 0xFFD040FFu);
    // Rings in a 40 x 25 grid in front of the camera, hanging in mid-air (no
    // floor queries), from near to far so all three levels of detail draw.
    for (int i = 0; i < kRings; ++i) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, Ring, "RING");
        if (!t) return state.SkipWithError("no task");
        t->objectWork->pos = {static_cast<float>(i % 40 - 20) * 4.0f, static_cast<float>((i / 40) % 5) * 4.0f - 8.0f,
                              -10.0f - static_cast<float>(i / 40) * 8.0f};
        t->objectWork->ang.x = 1;
    }
    ExecTaskLevel(2);  // the rings start
    if (!RingModelTask) return state.SkipWithError("no ring-model task");
    RingLodModels[0] = &nearModel.model;
    RingLodModels[1] = &middleModel.model;
    RingLodModels[2] = &farModel.model;
    double ringSeconds = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        ExecTaskLevel(2);
        CollisionPass();
        RingModelTask->display(RingModelTask);
        vxResetVertexStream();
        ringSeconds += std::chrono::duration<double>(Clock::now() - a).count();
    }
    RingLodModels[0] = RingLodModels[1] = RingLodModels[2] = nullptr;
    PlayerObjectWorks[0] = nullptr;
    FreeAllTasks();
    SweepDeferredFree(1);
    // The reference: the same task pass over tasks that do nothing.
    for (int i = 0; i < kRings; ++i) CreateTaskWithWorks(kTaskWorkObject, 2, Idle, "IDLE");
    const auto b = Clock::now();
    const int64_t passes = state.iterations();
    for (int64_t i = 0; i < passes; ++i) ExecTaskLevel(2);
    const double emptySeconds = std::chrono::duration<double>(Clock::now() - b).count();
    FreeAllTasks();
    SweepDeferredFree(1);
    const double n = passes > 0 ? static_cast<double>(passes) : 1.0;
    state.counters["us_per_frame"] = ringSeconds * 1e6 / n;
    state.counters["empty_tasks_us"] = emptySeconds * 1e6 / n;
}
BENCHMARK(BM_ThousandRings)->Unit(benchmark::kMicrosecond);

}  // namespace
