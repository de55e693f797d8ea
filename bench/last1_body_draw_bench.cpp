// The first final boss's body draw, off-screen: a body tree of 64 nodes (a
// spine of 16, each with three limbs), each node a small coloured square,
// posed by a moving 64-node motion blended with its partner by the distance
// factor, drawn and walked again for the 32 body points; beside it, the same
// draw with the motion alone (no partner). Counters: blended_us and
// motion_us (µs per frame), blended_over_motion (their ratio, also from the
// fastest iteration of each side).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/offscreen_scene.h"
#include "bench/side_timer.h"
#include "platform/low_memory.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/boss/last1/last1_draw.h"
#include "src/kernel/memory.h"
#include "tools/fixture/model_writer.h"

namespace {

constexpr int kBodyBenchSpine = 16;
constexpr int kBodyBenchNodes = kBodyBenchSpine * 4;
constexpr int kBodyBenchFrames = 60;

template <class T>
T* BodyBenchLow(size_t n) {
    auto* p = static_cast<T*>(LowAlloc(n * sizeof(T)));
    for (size_t i = 0; i < n; ++i) new (p + i) T{};
    return p;
}

struct BodyBenchScene {
    VxChunkModel* model = nullptr;
    VxObject* nodes = nullptr;
    VxMotion* motion = nullptr;
    VxMotion* partner = nullptr;
    BL1PartnerRow* partners = nullptr;
    BL1NodePointRow* points = nullptr;
    BL1DrawContext* blended = nullptr;
    BL1DrawContext* alone = nullptr;
};

// A motion of two position keys on every node: the nodes sway by `sway`.
VxMotion* BodyBenchMotion(float sway) {
    struct NodeTrack {
        Ref32<VxVectorKey> keys;
        uint32_t count;
    };
    auto* keys = BodyBenchLow<VxVectorKey>(size_t(kBodyBenchNodes) * 2);
    auto* tracks = BodyBenchLow<NodeTrack>(kBodyBenchNodes);
    for (int i = 0; i < kBodyBenchNodes; ++i) {
        const bool spine = i % 4 == 0;
        keys[2 * i] = {0, spine ? 0.0f : 6.0f, spine ? 8.0f : 0.0f, 0.0f};
        keys[2 * i + 1] = {59, spine ? sway : 6.0f + sway, spine ? 8.0f : 0.0f, sway};
        tracks[i] = {&keys[2 * i], 2};
    }
    auto* m = BodyBenchLow<VxMotion>(1);
    *m = VxMotion{tracks, 60, kVxMotionPosition, 1};
    return m;
}

BodyBenchScene* BodyBench() {
    static BodyBenchScene scene;
    static bool tried = false;
    if (tried) return scene.blended != nullptr ? &scene : nullptr;
    tried = true;
    static char dir[] = "/tmp/korvale-last1-body-bench-XXXXXX";
    const VxView view{0.0f, 60.0f, 300.0f, -0x800, 0, 0, 0, 10922};
    if (!StartOffscreenBenchView(dir, view)) return nullptr;
    InstallAllocatorTable();
    // One square for every node.
    const float w = 3.0f;
    const std::vector<uint32_t> vw =
        fixture::VertexChunkList()
            .Normals(
                0, {{{-w, w, 0}, {0, 0, 1}}, {{-w, -w, 0}, {0, 0, 1}}, {{w, w, 0}, {0, 0, 1}}, {{w, -w, 0}, {0, 0, 1}}})
            .Finish();
    const std::vector<uint16_t> pw =
        fixture::PolygonChunkList().Material(200, 150, 90, 255).Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish();
    auto* vwords = BodyBenchLow<uint32_t>(vw.size());
    auto* pwords = BodyBenchLow<uint16_t>(pw.size());
    std::copy(vw.begin(), vw.end(), vwords);
    std::copy(pw.begin(), pw.end(), pwords);
    scene.model = BodyBenchLow<VxChunkModel>(1);
    scene.model->vlist = reinterpret_cast<int32_t*>(vwords);
    scene.model->plist = reinterpret_cast<int16_t*>(pwords);
    // The spine: node 4k, its limbs 4k + 1 .. 4k + 3 (the next spine node
    // the last limb's sibling), in walk order.
    scene.nodes = BodyBenchLow<VxObject>(kBodyBenchNodes);
    for (int i = 0; i < kBodyBenchNodes; ++i) {
        VxObject& n = scene.nodes[i];
        n.model = scene.model;
        n.scl[0] = n.scl[1] = n.scl[2] = 1.0f;
        n.pos[1] = i % 4 == 0 ? 8.0f : 0.0f;
        n.pos[0] = i % 4 == 0 ? 0.0f : 6.0f;
    }
    for (int k = 0; k < kBodyBenchSpine; ++k) {
        VxObject* s = &scene.nodes[4 * k];
        s->child = &scene.nodes[4 * k + 1];
        scene.nodes[4 * k + 1].sibling = &scene.nodes[4 * k + 2];
        scene.nodes[4 * k + 2].sibling = &scene.nodes[4 * k + 3];
        if (k + 1 < kBodyBenchSpine) scene.nodes[4 * k + 3].sibling = &scene.nodes[4 * (k + 1)];
    }
    scene.motion = BodyBenchMotion(4.0f);
    scene.partner = BodyBenchMotion(-4.0f);
    scene.partners = BodyBenchLow<BL1PartnerRow>(1);
    scene.partners[0] = {scene.motion, scene.partner, kBodyBenchNodes};
    scene.points = BodyBenchLow<BL1NodePointRow>(kBL1NodePointCount);
    for (int r = 0; r < kBL1NodePointCount; ++r)
        scene.points[r] = {&scene.nodes[(r * 2) % kBodyBenchNodes], {r % 3 == 0 ? 20.0f : 0.0f, 0.0f, 0.0f}};
    MarkBL1NodePoints(scene.nodes, scene.points);
    scene.blended = CreateBL1DrawContext(scene.nodes, scene.partners, 1);
    scene.alone = CreateBL1DrawContext(scene.nodes, nullptr, 0);
    return scene.blended != nullptr && scene.alone != nullptr ? &scene : nullptr;
}

void BM_Last1BodyDraw(benchmark::State& state) {
    BodyBenchScene* scene = BodyBench();
    if (scene == nullptr) {
        state.SkipWithError("the body scene did not start");
        return;
    }
    MotionControl control{};
    control.motion = scene->motion;
    SideTimer blendedSide, aloneSide;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            BL1DrawContext* c = side == 0 ? scene->blended : scene->alone;
            const auto t0 = SideTimer::Clock::now();
            for (int f = 0; f < kBodyBenchFrames; ++f) {
                control.frame = float(f);
                DrawBL1Body(c, &control, float(f) / float(kBodyBenchFrames), nullptr);
                vxResetVertexStream();
            }
            const auto t1 = SideTimer::Clock::now();
            (side == 0 ? blendedSide : aloneSide).Add(t0, t1);
        }
        benchmark::DoNotOptimize(BL1NodePoints[0]);
    }
    const double frames = double(state.iterations()) * kBodyBenchFrames;
    SetSideCounters(state, "blended_us", "motion_us", "blended_over_motion", blendedSide, aloneSide, frames, 1e6);
}
BENCHMARK(BM_Last1BodyDraw)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
