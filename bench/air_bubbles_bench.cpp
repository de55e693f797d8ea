// The air-bubble stream.
//   BM_BubbleStream   a "BUBBLES" stream of rate 5 with a pool of 512 over a
//                     flat floor under a water surface 200 above, run for 600
//                     frames from its load (the pool fills after about 100
//                     frames and stays nearly full): microseconds a frame and
//                     the live bubbles at the end
//   BM_ListWalk512    the reference: one walk of a 512-node doubly linked
//                     list moving each node, microseconds a walk
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/flat_land.h"
#include "platform/crt.h"
#include "platform/low_memory.h"
#include "src/kernel/task.h"
#include "src/object/o_air_bubbles.h"
#include "src/object/objects.h"
#include "src/player/player.h"

namespace {

using Clock = std::chrono::steady_clock;

float BenchSurface(const VxVector*) { return 200.0f; }

void BM_BubbleStream(benchmark::State& state) {
    // The land records refer to each other through 32-bit references.
    auto* land = LowNew<benchland::FlatLand>(8, 40.0f);
    WaterHeightHook = &BenchSurface;
    ObjectWork player{};
    player.pos = {40.0f, 0.0f, 40.0f};
    PlayerObjectWorks[0] = &player;
    crt::srand(77);
    double micros = 0.0;
    int64_t frames = 0;
    int32_t live = 0;
    for (auto _ : state) {
        Task* stream = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectBubbles, "BUBBLES");
        if (stream == nullptr) {
            state.SkipWithError("no task");
            break;
        }
        stream->objectWork->pos = {40.0f, 5.0f, 40.0f};
        stream->objectWork->scale = {6.0f, 5.0f, 512.0f};
        ObjectBubbles(stream);
        const auto start = Clock::now();
        for (int f = 0; f < 600; ++f) BubbleStreamExec(stream);
        micros += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        frames += 600;
        live = BubbleStreamOf(stream)->activeCount;
        FreeTask(stream);
        SweepDeferredFree(1);
    }
    state.counters["us_per_frame"] = frames > 0 ? micros / double(frames) : 0.0;
    state.counters["live_bubbles"] = live;
    PlayerObjectWorks[0] = nullptr;
    WaterHeightHook = nullptr;
    LowDelete(land);
}
BENCHMARK(BM_BubbleStream)->Unit(benchmark::kMillisecond);

struct BenchNode {
    VxVector position;
    float rise;
    BenchNode* prev;
    BenchNode* next;
};

void BM_ListWalk512(benchmark::State& state) {
    std::vector<BenchNode> nodes(512);
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].position = {float(i), 0.0f, 0.0f};
        nodes[i].rise = 0.4f + float(i % 7) * 0.05f;
        nodes[i].prev = i > 0 ? &nodes[i - 1] : nullptr;
        nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
    }
    double micros = 0.0;
    int64_t walks = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (BenchNode* n = &nodes[0]; n != nullptr; n = n->next) {
            n->position.y += n->rise;
            if (n->position.y > 200.0f) n->position.y = 0.0f;
        }
        benchmark::DoNotOptimize(nodes.data());
        micros += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        ++walks;
    }
    state.counters["us_per_walk"] = walks > 0 ? micros / double(walks) : 0.0;
}
BENCHMARK(BM_ListWalk512);

}  // namespace
