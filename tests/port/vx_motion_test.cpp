// Motion evaluation and the motion-tree walks: posed matrices, blends, shape morphs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_swap.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/chunk_writer.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/motion_writer.h"

namespace {

using fixture::KeyKind;
using fixture::MotionTrack;

std::vector<VxMatrix> gSeen;

void RecordNode(VxObject*) { gSeen.push_back(*vxMatrixStack.top); }
int RecordModel(void*) {
    gSeen.push_back(*vxMatrixStack.top);
    return 0;
}

MotionTrack VxMotionTrack(KeyKind kind, std::vector<fixture::MotionKey> keys) {
    MotionTrack t;
    t.kind = kind;
    t.keys = std::move(keys);
    return t;
}

// Four nodes: 0 with child 1; 1 (rotation order Y, X, Z) with sibling 2;
// 2 ignores the motion; then 3. Every node carries a model. Nodes and model lie
// below 4 GiB (their references are 32-bit); the tree is neither copied nor moved.
struct TreeParts {
    VxChunkModel model{};
    VxObjectQ nodes[4]{};
};
struct Tree {
    lowtest::LowObject<TreeParts> parts;
    VxChunkModel& model = parts->model;
    VxObjectQ (&nodes)[4] = parts->nodes;
    Tree() {
        for (auto& q : nodes) {
            q.node.model = &model;
            for (float& s : q.node.scl) s = 1.0f;
            q.w = 1.0f;
        }
        nodes[0].node.child = &nodes[1].node;
        nodes[1].node.sibling = &nodes[2].node;
        nodes[2].node.sibling = &nodes[3].node;
        nodes[0].node.scl[1] = 2.0f;
        nodes[1].node.flags = kVxNodeRotateYXZ;
        nodes[1].node.pos[0] = 5.0f;
        nodes[2].node.flags = kVxNodeNoMotion;
        nodes[2].node.pos[1] = -3.0f;
        nodes[2].node.ang[2] = 0x1800;
        nodes[3].node.pos[2] = 7.0f;
        nodes[3].node.scl[0] = 0.5f;
    }
    VxObject* root() { return &nodes[0].node; }
};

// Position, angles and scale; records for nodes 0, 1 and 3.
fixture::MotionSpec SampleMotion() {
    fixture::MotionSpec spec;
    spec.frameCount = 30;
    spec.type = kVxMotionPosition | kVxMotionAngles | kVxMotionScale;
    spec.trackInfo = 3;
    spec.nodes.push_back(
        {VxMotionTrack(KeyKind::Vector, {fixture::VectorKey(0, 0, 0, 0), fixture::VectorKey(30, 30, 60, 90)}),
         VxMotionTrack(KeyKind::Angle3,
                       {fixture::Angle3Key(0, 0, 0, 0), fixture::Angle3Key(30, 0x2000, 0x4000, 0x1000)}),
         fixture::NullTrack()});
    spec.nodes.push_back(
        {fixture::NullTrack(),
         VxMotionTrack(KeyKind::Angle3, {fixture::Angle3Key(0, 0x100, 0, 0), fixture::Angle3Key(10, 0x300, 0x100, 0)}),
         VxMotionTrack(KeyKind::Vector, {fixture::VectorKey(0, 2, 2, 2)})});
    MotionTrack empty = VxMotionTrack(KeyKind::Vector, {fixture::VectorKey(0, 9, 9, 9)});
    empty.countWord = 0;  // a key array with count 0: no keys
    spec.nodes.push_back(
        {empty, VxMotionTrack(KeyKind::Angle3, {fixture::Angle3Key(0, 0, 0x4000, 0)}), fixture::NullTrack()});
    return spec;
}

// The matrices of the plain tree walk over nodes holding the given transforms.
std::vector<VxMatrix> PlainWalk(Tree& tree) {
    gSeen.clear();
    vxResetMatrixStack();
    vxWalkObjectTree(tree.root(), RecordModel);
    return gSeen;
}

void ExpectSameMatrices(const std::vector<VxMatrix>& got, const std::vector<VxMatrix>& want, float tol) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[i].m[r][c], want[i].m[r][c], tol) << i << " " << r << c;
}

class Motion : public ::testing::Test {
protected:
    void SetUp() override {
        vxResetMatrixStack();
        vxSetMotionNodeHook(nullptr);
        vxCurrentMotionSlot = &vxMainMotionSlot;
    }
    void TearDown() override { vxSetMotionNodeHook(nullptr); }
};

// The tree with the values the sample motion gives at frame 15, worked by hand.
void PoseAt15(Tree& t) {
    auto& n0 = t.nodes[0].node;
    n0.pos[0] = 15, n0.pos[1] = 30, n0.pos[2] = 45;
    n0.ang[0] = 0x1000, n0.ang[1] = 0x2000, n0.ang[2] = 0x800;
    // Node 1, after its last key: toward key 0 over one frame, t = 15 - 10 = 5.
    auto& n1 = t.nodes[1].node;
    n1.ang[0] = 0x300 + (0x100 - 0x300) * 5, n1.ang[1] = 0x100 - 0x100 * 5, n1.ang[2] = 0;
    n1.scl[0] = n1.scl[1] = n1.scl[2] = 2;
    t.nodes[3].node.ang[1] = 0x4000;
}

TEST_F(Motion, PosedTreeMatchesTheTreeWithTheTransformsWritten) {
    const auto spec = SampleMotion();
    fixture::RelocatedImage image(fixture::BuildMotionImage(spec, false));
    Tree tree;
    gSeen.clear();
    vxSetMotionNodeHook(RecordNode);
    vxSetMotion(image.at<VxMotion>(0), 15.0f);
    vxSetMotionModelCallback(nullptr);
    vxDrawMotionTree(tree.root());
    const std::vector<VxMatrix> got = gSeen;
    EXPECT_EQ(vxMatrixStackDepth(), 0);
    Tree posed;
    PoseAt15(posed);
    ExpectSameMatrices(got, PlainWalk(posed), 1e-4f);
}

TEST_F(Motion, NodeEvaluationCodesAndRecords) {
    const auto spec = SampleMotion();
    fixture::RelocatedImage image(fixture::BuildMotionImage(spec, false));
    Tree tree;
    vxSetMotion(image.at<VxMotion>(0), 15.0f);
    VxAngle3 a;
    VxMotionQuat q;
    VxVector p, s;
    EXPECT_EQ(vxEvalMotionNode(&tree.nodes[0].node, &a, &q, &p, &s), kVxRotateZYX);
    EXPECT_EQ(vxEvalMotionNode(&tree.nodes[1].node, &a, &q, &p, &s), kVxRotateYXZ);
    EXPECT_EQ(p.x, 5.0f);  // own position: no keys
    // The node that ignores the motion keeps the cursor where it is.
    uint8_t* cursor = vxMainMotionSlot.nodeCursor;
    EXPECT_EQ(vxEvalMotionNode(&tree.nodes[2].node, &a, &q, &p, &s), kVxRotateZYX);
    EXPECT_EQ(vxMainMotionSlot.nodeCursor, cursor);
    EXPECT_EQ(a.z, 0x1800);
    EXPECT_EQ(p.y, -3.0f);
    EXPECT_EQ(vxEvalMotionNode(&tree.nodes[3].node, &a, &q, &p, &s), kVxRotateZYX);
    EXPECT_EQ(p.z, 7.0f);  // the count-0 position track gave nothing
    EXPECT_EQ(a.y, 0x4000);
    // A quaternion node without motion returns its own quaternion.
    tree.nodes[2].node.flags = kVxNodeNoMotion | kVxNodeQuaternion;
    tree.nodes[2].node.quat[0] = 0.6f;
    tree.nodes[2].w = 0.8f;
    EXPECT_EQ(vxEvalMotionNode(&tree.nodes[2].node, &a, &q, &p, &s), kVxRotateQuat);
    EXPECT_EQ(q.w, 0.8f);
    EXPECT_EQ(q.x, 0.6f);
}

TEST_F(Motion, NullMotionPosesTheTreeByItsOwnTransforms) {
    Tree tree;
    gSeen.clear();
    vxSetMotionNodeHook(RecordNode);
    vxSetMotion(nullptr, 3.0f);
    vxSetMotionModelCallback(nullptr);
    vxDrawMotionTree(tree.root());
    const std::vector<VxMatrix> got = gSeen;
    ExpectSameMatrices(got, PlainWalk(tree), 1e-6f);
}

std::vector<VxMatrix> Single(const VxMotion* m, float frame) {
    Tree tree;
    gSeen.clear();
    vxResetMatrixStack();
    vxCurrentMotionSlot = &vxMainMotionSlot;
    vxSetMotion(m, frame);
    vxSetMotionModelCallback(RecordModel);
    vxDrawMotionTree(tree.root());
    return gSeen;
}

std::vector<VxMatrix> Blended(const VxMotion* a, const VxMotion* b, float fa, float fb, float ratio) {
    Tree tree;
    gSeen.clear();
    vxResetMatrixStack();
    const VxMotionBlend blend{a, b, fa, fb};
    vxDrawMotionBlend(&blend, tree.root(), ratio, RecordModel);
    return gSeen;
}

fixture::MotionSpec OtherMotion() {
    fixture::MotionSpec spec;
    spec.frameCount = 10;
    spec.type = kVxMotionPosition | kVxMotionAngles;
    spec.trackInfo = 2;
    for (int i = 0; i < 3; ++i)
        spec.nodes.push_back({VxMotionTrack(KeyKind::Vector, {fixture::VectorKey(0, float(i), 1, 2)}),
                              VxMotionTrack(KeyKind::Angle3, {fixture::Angle3Key(0, 0x1234 * i, -0x800, 0x3000)})});
    return spec;
}

TEST_F(Motion, BlendRatiosZeroAndOneShowEachMotion) {
    fixture::RelocatedImage a(fixture::BuildMotionImage(SampleMotion(), false));
    fixture::RelocatedImage b(fixture::BuildMotionImage(OtherMotion(), false));
    const auto onlyA = Single(a.at<VxMotion>(0), 15.0f);
    const auto onlyB = Single(b.at<VxMotion>(0), 4.0f);
    ExpectSameMatrices(Blended(a.at<VxMotion>(0), b.at<VxMotion>(0), 15.0f, 4.0f, 0.0f), onlyA, 1e-4f);
    ExpectSameMatrices(Blended(a.at<VxMotion>(0), b.at<VxMotion>(0), 15.0f, 4.0f, 1.0f), onlyB, 1e-4f);
    EXPECT_EQ(vxMatrixStackDepth(), 0);
}

TEST_F(Motion, BlendPositionsMixLinearly) {
    fixture::RelocatedImage a(fixture::BuildMotionImage(OtherMotion(), false));
    auto spec = OtherMotion();
    for (auto& node : spec.nodes) node[0] = VxMotionTrack(KeyKind::Vector, {fixture::VectorKey(0, 10, 21, 32)});
    fixture::RelocatedImage b(fixture::BuildMotionImage(spec, false));
    const auto m = Blended(a.at<VxMotion>(0), b.at<VxMotion>(0), 0.0f, 0.0f, 0.25f);
    ASSERT_FALSE(m.empty());
    // Root: the same rotation in both; position 0.75 (0, 1, 2) + 0.25 (10, 21, 32).
    EXPECT_NEAR(m[0].m[0][3], 2.5f, 1e-5);
    EXPECT_NEAR(m[0].m[1][3], 6.0f, 1e-5);
    EXPECT_NEAR(m[0].m[2][3], 9.5f, 1e-5);
}

TEST_F(Motion, QuaternionAndItsNegativeBlendToTheSameRotation) {
    fixture::MotionSpec spec;
    spec.frameCount = 1;
    spec.type = kVxMotionQuaternion;
    spec.trackInfo = 1;
    for (int i = 0; i < 3; ++i)
        spec.nodes.push_back({VxMotionTrack(KeyKind::Quaternion, {fixture::QuaternionKey(0, 0.5f, 0.5f, 0.5f, 0.5f)})});
    fixture::RelocatedImage a(fixture::BuildMotionImage(spec, false));
    for (auto& node : spec.nodes)
        node[0] = VxMotionTrack(KeyKind::Quaternion, {fixture::QuaternionKey(0, -0.5f, -0.5f, -0.5f, -0.5f)});
    fixture::RelocatedImage b(fixture::BuildMotionImage(spec, false));
    const auto onlyA = Single(a.at<VxMotion>(0), 0.0f);
    ExpectSameMatrices(Blended(a.at<VxMotion>(0), b.at<VxMotion>(0), 0, 0, 0.5f), onlyA, 1e-5f);
    // The rotation of (0.5, 0.5, 0.5, 0.5) maps x to y.
    EXPECT_NEAR(onlyA[0].m[1][0], 1.0f, 1e-5);
}

TEST_F(Motion, PaletteWalksCallThePaletteHookWithThePosedMatrices) {
    fixture::RelocatedImage a(fixture::BuildMotionImage(SampleMotion(), false));
    fixture::RelocatedImage b(fixture::BuildMotionImage(OtherMotion(), false));
    const auto blended = Blended(a.at<VxMotion>(0), b.at<VxMotion>(0), 15.0f, 4.0f, 0.5f);
    const auto single = Single(a.at<VxMotion>(0), 15.0f);
    // Nodes without models: nothing is batched, the hook sees every node.
    auto bare = [](Tree& t) {
        for (auto& q : t.nodes) q.node.model = nullptr;
    };
    vxPaletteNodeHook = RecordNode;
    vxSetMotionNodeHook(nullptr);
    Tree t1;
    bare(t1);
    gSeen.clear();
    vxResetMatrixStack();
    const VxMotionBlend blend{a.at<VxMotion>(0), b.at<VxMotion>(0), 15.0f, 4.0f};
    vxDrawMotionBlendPalette(&blend, t1.root(), 0.5f);
    const auto paletteBlended = gSeen;
    Tree t2;
    bare(t2);
    gSeen.clear();
    vxDrawMotionPalette(a.at<VxMotion>(0), t2.root(), 15.0f);
    const auto paletteSingle = gSeen;
    vxPaletteNodeHook = nullptr;
    ExpectSameMatrices(paletteBlended, blended, 1e-6f);
    ExpectSameMatrices(paletteSingle, single, 1e-6f);
    EXPECT_EQ(vxMatrixStackDepth(), 0);
}

TEST_F(Motion, FullStackKeepsTheParentsMatrix) {
    fixture::RelocatedImage a(fixture::BuildMotionImage(SampleMotion(), false));
    const auto normal = Single(a.at<VxMotion>(0), 15.0f);
    vxResetMatrixStack();
    while (vxPushMatrix()) {}
    const int depth = vxMatrixStackDepth();
    const VxMatrix top = *vxMatrixStack.top;
    Tree tree;
    gSeen.clear();
    vxSetMotion(a.at<VxMotion>(0), 15.0f);
    vxSetMotionModelCallback(RecordModel);
    vxDrawMotionTree(tree.root());
    EXPECT_EQ(vxMatrixStackDepth(), depth);
    EXPECT_EQ(0, std::memcmp(&top, vxMatrixStack.top, sizeof top));
    // The root draws as usual; its child and siblings stack on the one slot.
    ASSERT_EQ(gSeen.size(), normal.size());
    ExpectSameMatrices({gSeen[0]}, {normal[0]}, 1e-5f);
}

// ---- Shape morphing ----

uint32_t VxMotionBits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// One chunk of type 41 with two vertices (position, normal), then the end; below
// 4 GiB, as a model's 32-bit list reference needs.
lowtest::LowVector<uint32_t> TwoVertexList() {
    lowtest::LowVector<uint32_t> w = {41u | (13u << 16), 2u << 16};
    const float v[12] = {1, 2, 3, 0, 1, 0, 4, 5, 6, 0, 0, 1};
    for (float f : v) w.push_back(VxMotionBits(f));
    w.push_back(0xFF);
    return w;
}

std::vector<std::vector<uint32_t>> gLists;
int RecordList(void* model) {
    const int32_t* v = static_cast<VxChunkModel*>(model)->vlist;
    std::vector<uint32_t> copy;
    for (int i = 0;; ++i) {
        copy.push_back(uint32_t(v[i]));
        if ((v[i] & 0xFF) == 0xFF && (i == 0 || copy.size() == 15)) break;
    }
    gLists.push_back(copy);
    return 0;
}

float F(uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

fixture::MotionSpec ShapeSpec(float scale) {
    fixture::MotionSpec spec;
    spec.frameCount = 10;
    spec.type = kVxMotionVertexShape;
    spec.trackInfo = 1;
    spec.nodes.push_back(
        {VxMotionTrack(KeyKind::Shape, {fixture::ShapeKey(0, {0, 0, 0, 10 * scale, 10 * scale, 10 * scale}),
                                        fixture::ShapeKey(10, {2 * scale, 4 * scale, 6 * scale, 0, 0, 0})})});
    return spec;
}

TEST_F(Motion, ShapeMotionMorphsPositionsAndRestoresTheList) {
    lowtest::LowVector<uint32_t> list = TwoVertexList();
    lowtest::LowObject<VxChunkModel> modelRecord(
        VxChunkModel{reinterpret_cast<int32_t*>(list.data()), nullptr, {0, 0, 0}, 1});
    VxChunkModel& model = *modelRecord;
    VxObject node{};
    node.model = &model;
    node.scl[0] = node.scl[1] = node.scl[2] = 1;
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian);
        fixture::RelocatedImage shape(fixture::BuildMotionImage(ShapeSpec(1.0f), bigEndian));
        if (bigEndian) {
            // Header, node record and keys in host order; the vertex floats stay big-endian.
            fixture::RelocatedImage host(fixture::BuildMotionImage(ShapeSpec(1.0f), false));
            std::memcpy(shape.data(), host.data(), 12 + 8 + 16);
            auto* header = shape.at<VxShapeMotion>(0);
            header->nodeData = shape.data() + 12;
            auto* record = shape.at<uint32_t>(12);
            record[0] = uint32_t(reinterpret_cast<uintptr_t>(shape.data() + 20));
            auto* keys = shape.at<VxShapeKey>(20);
            keys[0].vertices = shape.at<float>(36);
            keys[1].vertices = shape.at<float>(60);
        }
        gLists.clear();
        vxDrawShapeMotion(nullptr, shape.at<VxShapeMotion>(0), &node, 2.5f, RecordList, bigEndian ? 1 : 0);
        ASSERT_EQ(gLists.size(), 1u);
        const auto& out = gLists[0];
        ASSERT_EQ(out.size(), list.size());
        EXPECT_EQ(out[0], list[0]);
        EXPECT_EQ(out[1], list[1]);
        // 0.75 key a + 0.25 key b.
        EXPECT_FLOAT_EQ(F(out[2]), 0.5f);
        EXPECT_FLOAT_EQ(F(out[3]), 1.0f);
        EXPECT_FLOAT_EQ(F(out[4]), 1.5f);
        EXPECT_FLOAT_EQ(F(out[5]), 0.0f);  // normals as in the model: no normal track
        EXPECT_FLOAT_EQ(F(out[6]), 1.0f);
        EXPECT_FLOAT_EQ(F(out[8]), 7.5f);
        EXPECT_EQ(out[14], 0xFFu);
        EXPECT_EQ(model.vlist, reinterpret_cast<int32_t*>(list.data()));
    }
}

TEST_F(Motion, UnmorphedNodeTakesNoShapeRecord) {
    lowtest::LowVector<uint32_t> list = TwoVertexList();
    lowtest::LowObject<VxChunkModel> modelRecord(
        VxChunkModel{reinterpret_cast<int32_t*>(list.data()), nullptr, {0, 0, 0}, 1});
    VxChunkModel& model = *modelRecord;
    lowtest::LowVector<VxObject> nodes(2);
    for (auto& n : nodes) {
        n.model = &model;
        n.scl[0] = n.scl[1] = n.scl[2] = 1;
    }
    nodes[0].flags = 0x80;
    nodes[0].sibling = &nodes[1];
    fixture::RelocatedImage shape(fixture::BuildMotionImage(ShapeSpec(1.0f), false));
    gLists.clear();
    vxDrawShapeMotion(nullptr, shape.at<VxShapeMotion>(0), nodes.data(), 0.0f, RecordList, 0);
    ASSERT_EQ(gLists.size(), 2u);
    EXPECT_EQ(gLists[0], std::vector<uint32_t>(list.begin(), list.end()));  // as it is
    EXPECT_FLOAT_EQ(F(gLists[1][8]), 10.0f);                                // the second node took the one record
}

TEST_F(Motion, BlendedShapesMix) {
    lowtest::LowVector<uint32_t> list = TwoVertexList();
    lowtest::LowObject<VxChunkModel> modelRecord(
        VxChunkModel{reinterpret_cast<int32_t*>(list.data()), nullptr, {0, 0, 0}, 1});
    VxChunkModel& model = *modelRecord;
    VxObject node{};
    node.model = &model;
    node.scl[0] = node.scl[1] = node.scl[2] = 1;
    fixture::RelocatedImage a(fixture::BuildMotionImage(ShapeSpec(1.0f), false));
    fixture::RelocatedImage b(fixture::BuildMotionImage(ShapeSpec(3.0f), false));
    const VxMotionBlend blend{nullptr, nullptr, 0, 0};
    const VxShapeMotionBlend shapes{a.at<VxShapeMotion>(0), b.at<VxShapeMotion>(0), 10.0f, 0.0f};
    gLists.clear();
    vxDrawShapeMotionBlend(&blend, &shapes, &node, 0.5f, RecordList, 0);
    ASSERT_EQ(gLists.size(), 1u);
    // A at frame 10: key b (2, 4, 6); B at frame 0: key a (0, 0, 0); halfway.
    EXPECT_FLOAT_EQ(F(gLists[0][2]), 1.0f);
    EXPECT_FLOAT_EQ(F(gLists[0][4]), 3.0f);
    // Second vertex: A gives 0, B gives 30.
    EXPECT_FLOAT_EQ(F(gLists[0][8]), 15.0f);
}

TEST_F(Motion, EndOnlyListMorphsToTheEndWord) {
    lowtest::LowVector<uint32_t> list = {0xFF};
    lowtest::LowObject<VxChunkModel> modelRecord(
        VxChunkModel{reinterpret_cast<int32_t*>(list.data()), nullptr, {0, 0, 0}, 1});
    VxObject node{};
    node.model = modelRecord.get();
    node.scl[0] = node.scl[1] = node.scl[2] = 1;
    fixture::RelocatedImage shape(fixture::BuildMotionImage(ShapeSpec(1.0f), false));
    gLists.clear();
    vxDrawShapeMotion(nullptr, shape.at<VxShapeMotion>(0), &node, 1.0f, RecordList, 0);
    ASSERT_EQ(gLists.size(), 1u);
    EXPECT_EQ(gLists[0], std::vector<uint32_t>{0xFFu});
}

// ---- Drawn pictures (off-screen device) ----

// Root (green) with a child (red) whose sibling is blue; the nodes below 4 GiB.
struct QuadNodes {
    VxObject nodes[3]{};
};
struct QuadTree {
    modeltest::ColourQuad green{0, 255, 0}, red{255, 0, 0}, blue{0, 0, 255};
    lowtest::LowObject<QuadNodes> parts;
    VxObject (&nodes)[3] = parts->nodes;
    QuadTree() {
        VxChunkModel* models[3] = {&green.model, &red.model, &blue.model};
        for (int i = 0; i < 3; ++i) {
            nodes[i].model = models[i];
            for (float& f : nodes[i].scl) f = 1.0f;
        }
        nodes[0].child = &nodes[1];
        nodes[1].sibling = &nodes[2];
        nodes[1].pos[0] = 1.2f;
        nodes[1].pos[1] = 0.5f;
    }
};

fixture::MotionSpec QuadMotion(float shift) {
    fixture::MotionSpec spec;
    spec.frameCount = 30;
    spec.type = kVxMotionPosition | kVxMotionAngles;
    spec.trackInfo = 2;
    spec.nodes.push_back(
        {VxMotionTrack(KeyKind::Vector,
                       {fixture::VectorKey(0, -1 + shift, 0, 0), fixture::VectorKey(30, 1 + shift, 0, 0)}),
         VxMotionTrack(KeyKind::Angle3, {fixture::Angle3Key(0, 0, 0, 0), fixture::Angle3Key(30, 0, 0, 0x2000)})});
    spec.nodes.push_back({fixture::NullTrack(), VxMotionTrack(KeyKind::Angle3, {fixture::Angle3Key(0, 0, 0, 0),
                                                                                fixture::Angle3Key(10, 0, 0, 0x800)})});
    spec.nodes.push_back(
        {VxMotionTrack(KeyKind::Vector, {fixture::VectorKey(0, -1.2f, -0.6f - shift, 0)}), fixture::NullTrack()});
    return spec;
}

int DrawChunk(void* model) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model)); }

class MotionScene : public modeltest::ModelScene {
protected:
    // Pixels whose channels differ by more than the tolerance.
    static int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int n = 0;
        for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
            uint32_t pa, pb;
            std::memcpy(&pa, &a[i], 4);
            std::memcpy(&pb, &b[i], 4);
            if (!modeltest::Near(pa, pb)) ++n;
        }
        return n;
    }
    static int Lit(const std::vector<uint8_t>& a) {
        int n = 0;
        for (size_t i = 0; i + 3 < a.size(); i += 4) n += (a[i] | a[i + 1] | a[i + 2]) != 0;
        return n;
    }
};

TEST_F(MotionScene, DrawnMotionMatchesTheTreeWithItsTransformsWritten) {
    fixture::RelocatedImage motion(fixture::BuildMotionImage(QuadMotion(0.0f), false));
    QuadTree tree;
    ClearFrame();
    vxDrawMotion(motion.at<VxMotion>(0), tree.nodes, 15.0f);
    const auto drawn = Frame();
    EXPECT_EQ(vxMatrixStackDepth(), 0);

    // Frame 15 by hand: root at the origin turned 0x1000 about z; the child
    // past its last key, toward key 0 over one frame (t = 5): 0x800 - 5 x 0x800.
    QuadTree posed;
    posed.nodes[0].ang[2] = 0x1000;
    posed.nodes[1].ang[2] = 0x800 - 5 * 0x800;
    posed.nodes[2].pos[0] = -1.2f;
    posed.nodes[2].pos[1] = -0.6f;
    ClearFrame();
    vxDrawChunkObject(posed.nodes);
    const auto written = Frame();
    EXPECT_GT(Lit(written), 1000);
    EXPECT_EQ(Differing(drawn, written), 0);
    // A different frame gives a different picture.
    ClearFrame();
    vxDrawMotion(motion.at<VxMotion>(0), tree.nodes, 3.0f);
    EXPECT_GT(Differing(Frame(), written), 100);
}

TEST_F(MotionScene, BlendRatiosZeroAndOneDrawEachMotion) {
    fixture::RelocatedImage a(fixture::BuildMotionImage(QuadMotion(0.0f), false));
    fixture::RelocatedImage b(fixture::BuildMotionImage(QuadMotion(0.5f), false));
    QuadTree tree;
    std::vector<uint8_t> single[2];
    const VxMotion* motions[2] = {a.at<VxMotion>(0), b.at<VxMotion>(0)};
    const float frames[2] = {15.0f, 7.0f};
    for (int i = 0; i < 2; ++i) {
        ClearFrame();
        vxDrawMotion(motions[i], tree.nodes, frames[i]);
        single[i] = Frame();
    }
    EXPECT_GT(Differing(single[0], single[1]), 100);
    const VxMotionBlend blend{motions[0], motions[1], frames[0], frames[1]};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ClearFrame();
        vxDrawMotionBlend(&blend, tree.nodes, float(i), DrawChunk);
        // Rotations go through quaternions built from table sines of the half
        // angles here: only pixels along the quads' edges may differ.
        EXPECT_LE(Differing(Frame(), single[i]), 40);
    }
    EXPECT_EQ(vxMatrixStackDepth(), 0);
}

}  // namespace
