// Per-frame work of objects animated without bones and moving on the land:
// µs (the Time column) per EvalKeyAnimation of a 1,000-vertex model (keyed coordinates with
// durations, and scrolling) and µs per MoveCheckLand over a rolling patch of
// 1,000 cached triangles.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "land_patch.h"
#include "src/player/key_anim.h"
#include "src/player/move_work.h"

namespace {

constexpr int kVertices = 1000;
constexpr int kKeys = 8;

// Ten groups of 100 strip vertices; key table with kKeys keys per vertex.
struct AnimatedModel {
    std::vector<int16_t> words;
    std::vector<int16_t> keys;
    VxChunkModel model{};
    AnimatedModel() {
        words.resize(3 * kVertices);
        for (int i = 0; i < kVertices; ++i) words[3 * i] = int16_t(i);
        keys = {10, kKeys};
        for (int g = 0; g < 10; ++g) {
            keys.push_back(int16_t(g * 300));
            keys.push_back(100);
            for (int k = 0; k < kKeys; ++k)
                for (int j = 0; j < 100; ++j) {
                    keys.push_back(int16_t(k * 37 + j));
                    keys.push_back(int16_t(k * 91 - j));
                }
        }
        model.plist = words.data();
    }
};

void BM_EvalKeyAnimation1000Keyed(benchmark::State& state) {
    AnimatedModel m;
    static const float durations[kKeys - 1] = {1, 2, 1, 3, 1, 2, 1};
    const KeyAnimation anim = {kKeyAnimPingPong, 240, 1, durations, m.keys.data(), nullptr, nullptr};
    uint32_t time = 0;
    for (auto _ : state) {
        EvalKeyAnimation(&m.model, time++, &anim);
        benchmark::DoNotOptimize(m.words[4]);
    }
}
BENCHMARK(BM_EvalKeyAnimation1000Keyed)->Unit(benchmark::kMicrosecond);

void BM_EvalKeyAnimation1000Scroll(benchmark::State& state) {
    AnimatedModel m;
    const KeyAnimation anim = {kKeyAnimScroll, 0x00020003, 1, nullptr, m.keys.data(), nullptr, nullptr};
    uint32_t time = 0;
    for (auto _ : state) {
        EvalKeyAnimation(&m.model, time++, &anim);
        benchmark::DoNotOptimize(m.words[4]);
    }
}
BENCHMARK(BM_EvalKeyAnimation1000Scroll)->Unit(benchmark::kMicrosecond);

void BM_MoveCheckLand(benchmark::State& state) {
    benchland::Scene scene(2, 500, 4.0f);
    scene.Start();
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunctionAs<TaskCallback>(), "mover");
    if (task == nullptr || CreateMoveWork(task) == nullptr) {
        state.SkipWithError("no task");
        scene.Stop();
        return;
    }
    MoveWork* w = GetMoveWork(task);
    const float width = scene.Width();
    uint32_t seed = 12345;
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        task->objectWork->pos = {float(seed >> 8 & 0xFFFF) / 65536.0f * width, 1.0f, 0.0f};
        w->velocity = {0.5f, -1.0f, 0.25f};
        w->flags = 0;
        MoveCheckLand(task);
        benchmark::DoNotOptimize(task->objectWork->pos);
    }
    scene.Stop();
}
BENCHMARK(BM_MoveCheckLand)->Unit(benchmark::kMicrosecond);

}  // namespace
