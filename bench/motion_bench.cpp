#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_deform.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "src/kernel/memory.h"
#include "tools/fixture/motion_writer.h"

// Motion evaluation of a 60-node tree with position, angle and scale tracks
// (single and blended), a 2,000-vertex shape morph and each deformer kind over
// 2,000 vertices. Times are per tree, per morphed model and per update.

namespace {

constexpr int kNodes = 60;
constexpr int kVertices = 2000;

// Six chains of ten nodes hanging side by side.
std::vector<VxObject> MakeTree() {
    std::vector<VxObject> nodes(kNodes);
    for (int i = 0; i < kNodes; ++i) {
        for (float& s : nodes[i].scl) s = 1.0f;
        if (i % 10 != 9) nodes[i].child = &nodes[i + 1];
        if (i % 10 == 0 && i + 10 < kNodes) nodes[i].sibling = &nodes[i + 10];
    }
    return nodes;
}

fixture::MotionSpec TreeMotion(float seed) {
    using fixture::KeyKind;
    fixture::MotionSpec spec;
    spec.frameCount = 60;
    spec.type = kVxMotionPosition | kVxMotionAngles | kVxMotionScale;
    spec.trackInfo = 3;
    for (int n = 0; n < kNodes; ++n) {
        fixture::MotionTrack pos, ang, scl;
        pos.kind = KeyKind::Vector;
        ang.kind = KeyKind::Angle3;
        scl.kind = KeyKind::Vector;
        for (uint32_t k = 0; k < 8; ++k) {
            const float f = seed + float(n + k);
            pos.keys.push_back(fixture::VectorKey(k * 8, f, -f, 0.5f * f));
            ang.keys.push_back(fixture::Angle3Key(k * 8, int32_t(k * 0x900), int32_t(n * 0x100), -int32_t(k * 0x300)));
            scl.keys.push_back(fixture::VectorKey(k * 8, 1.0f, 1.0f + 0.01f * f, 1.0f));
        }
        spec.nodes.push_back({pos, ang, scl});
    }
    return spec;
}

int NoDraw(void*) { return 0; }

void BM_MotionTreeSingle(benchmark::State& state) {
    fixture::RelocatedImage motion(fixture::BuildMotionImage(TreeMotion(0), false));
    std::vector<VxObject> tree = MakeTree();
    vxResetMatrixStack();
    float frame = 0.0f;
    for (auto _ : state) {
        vxCurrentMotionSlot = &vxMainMotionSlot;
        vxSetMotion(motion.at<VxMotion>(0), frame);
        vxSetMotionModelCallback(NoDraw);
        vxDrawMotionTree(tree.data());
        frame = frame >= 59.0f ? 0.0f : frame + 0.7f;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MotionTreeSingle)->Unit(benchmark::kMicrosecond);

void BM_MotionTreeBlended(benchmark::State& state) {
    fixture::RelocatedImage a(fixture::BuildMotionImage(TreeMotion(0), false));
    fixture::RelocatedImage b(fixture::BuildMotionImage(TreeMotion(3), false));
    std::vector<VxObject> tree = MakeTree();
    vxResetMatrixStack();
    float frame = 0.0f;
    for (auto _ : state) {
        const VxMotionBlend blend{a.at<VxMotion>(0), b.at<VxMotion>(0), frame, 59.0f - frame};
        vxDrawMotionBlend(&blend, tree.data(), 0.3f, NoDraw);
        frame = frame >= 59.0f ? 0.0f : frame + 0.7f;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MotionTreeBlended)->Unit(benchmark::kMicrosecond);

uint32_t Bits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// One type-41 chunk of kVertices vertices on a small grid.
std::vector<uint32_t> VertexList() {
    std::vector<uint32_t> w = {41u | (uint32_t(1 + 6 * kVertices) << 16), uint32_t(kVertices) << 16};
    for (int i = 0; i < kVertices; ++i) {
        const float x = float(i % 40) * 0.1f - 2.0f, y = float(i / 40) * 0.2f - 1.0f, z = float(i % 7) * 0.3f - 1.0f;
        for (float f : {x, y, z, 0.0f, 1.0f, 0.0f}) w.push_back(Bits(f));
    }
    w.push_back(0xFF);
    return w;
}

void BM_ShapeMorph2000(benchmark::State& state) {
    std::vector<uint32_t> list = VertexList();
    VxChunkModel model{reinterpret_cast<int32_t*>(list.data()), nullptr, {0, 0, 0}, 3};
    VxObject node{};
    node.model = &model;
    for (float& s : node.scl) s = 1.0f;
    fixture::MotionSpec spec;
    spec.frameCount = 20;
    spec.type = kVxMotionVertexShape | kVxMotionNormalShape;
    spec.trackInfo = 2;
    std::vector<float> a(kVertices * 3), b(kVertices * 3);
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = float(i % 13) * 0.1f;
        b[i] = -a[i];
    }
    fixture::MotionTrack vertex, normal;
    vertex.kind = normal.kind = fixture::KeyKind::Shape;
    vertex.keys = {fixture::ShapeKey(0, a), fixture::ShapeKey(20, b)};
    normal.keys = vertex.keys;
    spec.nodes.push_back({vertex, normal});
    fixture::RelocatedImage shape(fixture::BuildMotionImage(spec, false));
    vxResetMatrixStack();
    float frame = 0.0f;
    for (auto _ : state) {
        vxDrawShapeMotion(nullptr, shape.at<VxShapeMotion>(0), &node, frame, NoDraw, 0);
        frame = frame >= 19.0f ? 0.0f : frame + 0.5f;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ShapeMorph2000)->Unit(benchmark::kMicrosecond);

void BM_DeformerKind2000(benchmark::State& state) {
    InstallAllocatorTable();
    std::vector<uint32_t> list = VertexList();
    VxChunkModel model{reinterpret_cast<int32_t*>(list.data()), nullptr, {0, 0, 0}, 3};
    VxObject node{};
    node.model = &model;
    VertexDeformer* d = CreateVertexDeformer(&node);
    if (d == nullptr) {
        state.SkipWithError("deformer not created");
        return;
    }
    d->kind = uint8_t(state.range(0));
    d->shapeA = d->shapeB = &node;
    d->motion[0] = 0.01f;
    d->frequency = 10000;
    for (auto _ : state) {
        UpdateVertexDeformer(d);
        benchmark::ClobberMemory();
    }
    FreeVertexDeformer(0, d);
    SweepDeferredFree(1);
}
BENCHMARK(BM_DeformerKind2000)->DenseRange(0, 19)->Unit(benchmark::kMicrosecond);

}  // namespace
