// The garden's chunk-model drawer, off-screen: eight creatures of 20 modelled
// nodes each (every model a textured, lit band of four strips of 10 vertices,
// one strip chunk), drawn by the garden's drawer and, beside it on the same
// trees, by the graphics layer's standard chunk drawer. Counters: ours_ms and
// standard_ms (ms per frame), ours_over_standard (their ratio), vertices_per_ms
// (ours), draw_calls (ours, per frame) and standard_draw_calls.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/offscreen_scene.h"
#include "bench/side_timer.h"
#include "platform/low_memory.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/pomu/al_draw.h"
#include "tools/fixture/model_writer.h"

namespace {

constexpr int kAlDrawBenchCreatures = 8;
constexpr int kAlDrawBenchNodes = 20;
constexpr int kAlDrawBenchStrips = 4;
constexpr int kAlDrawBenchStripLength = 10;
constexpr int kAlDrawBenchFrames = 30;

template <class T>
T* AlDrawBenchLow(size_t n) {
    auto* p = static_cast<T*>(LowAlloc(n * sizeof(T)));
    for (size_t i = 0; i < n; ++i) new (p + i) T{};
    return p;
}

struct AlDrawBenchScene {
    VxChunkModel* model = nullptr;
    VxObject* roots[kAlDrawBenchCreatures] = {};
};

AlDrawBenchScene* AlDrawBench() {
    static AlDrawBenchScene scene;
    static bool tried = false;
    if (tried) return scene.model ? &scene : nullptr;
    tried = true;
    static char dir[] = "/tmp/korvale-al-draw-bench-XXXXXX";
    const VxView view{0.0f, 20.0f, 120.0f, -0x600, 0, 0, 0, 10922};
    if (!StartOffscreenBenchView(dir, view)) return nullptr;
    VxDrawFlags &= ~kVxDrawCull;
    // A band of strips: (strip + 1) x 10 vertices in a grid.
    std::vector<fixture::ChunkVertex> v;
    const int columns = kAlDrawBenchStripLength / 2;
    for (int row = 0; row <= kAlDrawBenchStrips; ++row)
        for (int c = 0; c < columns; ++c)
            v.push_back({{float(c) * 0.8f - 1.6f, float(row) * 0.8f - 1.6f, 0.0f}, {0.0f, 0.0f, 1.0f}});
    std::vector<int16_t> lengths;
    std::vector<fixture::StripVertex> strip;
    for (int s = 0; s < kAlDrawBenchStrips; ++s) {
        lengths.push_back(s % 2 ? int16_t(-kAlDrawBenchStripLength) : int16_t(kAlDrawBenchStripLength));
        for (int c = 0; c < columns; ++c) {
            strip.push_back({uint16_t((s + 1) * columns + c), int16_t(c * 50), 0});
            strip.push_back({uint16_t(s * columns + c), int16_t(c * 50), 255});
        }
    }
    const std::vector<uint32_t> vw = fixture::VertexChunkList().Normals(0, v).Finish();
    const std::vector<uint16_t> pw =
        fixture::PolygonChunkList().Material(200, 150, 90, 255).Strips(65, 0, lengths, strip).Finish();
    auto* vwords = AlDrawBenchLow<uint32_t>(vw.size());
    auto* pwords = AlDrawBenchLow<uint16_t>(pw.size());
    std::copy(vw.begin(), vw.end(), vwords);
    std::copy(pw.begin(), pw.end(), pwords);
    scene.model = AlDrawBenchLow<VxChunkModel>(1);
    scene.model->vlist = reinterpret_cast<int32_t*>(vwords);
    scene.model->plist = reinterpret_cast<int16_t*>(pwords);
    // Each creature: a root and a chain of 19 children, each a little higher
    // and turned.
    for (int k = 0; k < kAlDrawBenchCreatures; ++k) {
        VxObject* nodes = AlDrawBenchLow<VxObject>(kAlDrawBenchNodes);
        for (int i = 0; i < kAlDrawBenchNodes; ++i) {
            VxObject& n = nodes[i];
            n.model = scene.model;
            n.scl[0] = n.scl[1] = n.scl[2] = 1.0f;
            n.pos[0] = i == 0 ? float(k % 4) * 20.0f - 30.0f : 0.0f;
            n.pos[1] = i == 0 ? 0.0f : 1.0f;
            n.pos[2] = i == 0 ? float(k / 4) * -20.0f : 0.0f;
            n.ang[1] = i * 0x400;
            if (i + 1 < kAlDrawBenchNodes) n.child = &nodes[i + 1];
        }
        scene.roots[k] = nodes;
    }
    return &scene;
}

void BM_AlDrawEightCreatures(benchmark::State& state) {
    AlDrawBenchScene* scene = AlDrawBench();
    if (scene == nullptr) {
        state.SkipWithError("the off-screen scene did not start");
        return;
    }
    SideTimer ours, standard;
    uint64_t ourDraws = 0, theirDraws = 0, ourVertices = 0;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const uint64_t draws0 = vxStreamDrawCount;
            const uint64_t vertices0 = AL_DrawCount.vertices;
            const auto t0 = SideTimer::Clock::now();
            for (int f = 0; f < kAlDrawBenchFrames; ++f) {
                for (VxObject* root : scene->roots) {
                    if (side == 0) AL_DrawObjectTreePlain(root);
                    else vxDrawChunkObject(root);
                }
                if (vxStream.count > 0) vxEndPrimitive();
                vxResetVertexStream();
            }
            const auto t1 = SideTimer::Clock::now();
            (side == 0 ? ours : standard).Add(t0, t1);
            (side == 0 ? ourDraws : theirDraws) += vxStreamDrawCount - draws0;
            if (side == 0) ourVertices += AL_DrawCount.vertices - vertices0;
        }
    }
    const double frames = double(state.iterations()) * kAlDrawBenchFrames;
    SetSideCounters(state, "ours_ms", "standard_ms", "ours_over_standard", ours, standard, frames, 1e3);
    state.counters["vertices_per_ms"] = ours.total > 0 ? double(ourVertices) / (ours.total * 1e3) : 0.0;
    state.counters["draw_calls"] = double(ourDraws) / frames;
    state.counters["standard_draw_calls"] = double(theirDraws) / frames;
}
BENCHMARK(BM_AlDrawEightCreatures)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
