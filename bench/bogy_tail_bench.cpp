// The ghost boss's tail flutter: one flutter step (per waving vertex a
// transform into the boss's frame, a sine and the transform back) over a
// tail mesh of 1,000 waving vertices (500 in a chunk of kind 41, 500 in one
// of kind 44), beside a plain copy of the same vertex list in the same loop.
// Counters: flutter_us and copy_us (per frame per 1,000 vertices, mean) and
// flutter_over_copy (also from the fastest iteration of each side).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/data_module_scene.h"
#include "bench/side_timer.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/boss/murkane/bogy_tail.h"
#include "src/kernel/task.h"

namespace {

constexpr int kTailBenchVertices = 1000;
constexpr int kTailBenchFrames = 100;

uint32_t TailBenchBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Half the vertices in a kind-41 chunk, half in a kind-44 one, all inside the
// waving band (x from 40 to 120, y low).
std::vector<uint32_t> TailBenchList() {
    std::vector<uint32_t> w;
    for (int kind : {41, 44}) {
        const uint32_t per = kind == 41 ? 6 : 7;
        const uint32_t n = kTailBenchVertices / 2;
        w.push_back(uint32_t(kind) | ((1 + per * n) << 16));
        w.push_back(n << 16);
        for (uint32_t i = 0; i < n; ++i) {
            const float x = 40.0f + float(i % 80), y = -10.0f + float(i % 7), z = float(i % 13) - 6.0f;
            w.insert(w.end(), {TailBenchBits(x), TailBenchBits(y), TailBenchBits(z), 0u, TailBenchBits(1.0f), 0u});
            if (per == 7) w.push_back(0xFFu << 16);
        }
    }
    w.push_back(255);
    return w;
}

struct TailBenchScene {
    bool ready = false;
    Task* tail = nullptr;
    VxObject* node = nullptr;
    std::vector<int32_t> copy;
};

TailBenchScene& Scene() {
    static TailBenchScene s;
    static bool tried = false;
    if (tried) return s;
    tried = true;
    static char dir[] = "/tmp/korvale-bogy-tail-bench-XXXXXX";
    static VxTexTableEntry table[kVxTextureTableSize];
    static VxTexInfo pool[kVxTextureTableSize];
    if (!StartDataModuleBenchScene(dir, table, pool)) return s;
    fixture::PeDataModuleBuilder b;
    const std::vector<uint32_t> words = TailBenchList();
    const uint32_t model = b.Add(std::vector<uint8_t>(24, 0));
    const uint32_t node = b.Add(std::vector<uint8_t>(52, 0));
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    const uint32_t list = b.Add(bytes);
    b.SetPointer(model, list);
    b.SetPointer(node + 4, model);
    b.Export("benchTail", node);
    if (!LoadBenchDataModule(b)) return s;
    s.node = static_cast<VxObject*>(QTX_GetDataDllSymbol("benchTail"));
    Task* boss = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "bench boss");
    if (s.node == nullptr || boss == nullptr) return s;
    s.tail = CreateBogyTail(boss, s.node, s.node);
    s.copy.assign(words.size(), 0);
    s.ready = BogyTailFlutter(s.tail) != nullptr;
    return s;
}

void BM_BogyTailFlutter(benchmark::State& state) {
    TailBenchScene& s = Scene();
    if (!s.ready) {
        state.SkipWithError("the tail scene did not start");
        return;
    }
    BogyFlutter* f = BogyTailFlutter(s.tail);
    const int32_t* list = s.node->chunkModel()->vlist.get();
    const size_t bytes = s.copy.size() * sizeof(int32_t);
    SideTimer flutter, copy;
    double frames = 0;
    for (auto _ : state) {
        auto t0 = SideTimer::Clock::now();
        for (int i = 0; i < kTailBenchFrames; ++i) BogyFlutterStep(f);
        auto t1 = SideTimer::Clock::now();
        for (int i = 0; i < kTailBenchFrames; ++i) {
            std::memcpy(s.copy.data(), list, bytes);
            benchmark::DoNotOptimize(s.copy.data());
            benchmark::ClobberMemory();
        }
        auto t2 = SideTimer::Clock::now();
        flutter.Add(t0, t1);
        copy.Add(t1, t2);
        frames += kTailBenchFrames;
    }
    SetSideCounters(state, "flutter_us", "copy_us", "flutter_over_copy", flutter, copy, frames, 1e6);
}
BENCHMARK(BM_BogyTailFlutter)->Unit(benchmark::kMicrosecond);

}  // namespace
