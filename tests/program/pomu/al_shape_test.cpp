// The creature's shape tree over the fixture creature: the morph at axes 0
// (tree 0 exactly at progress 0, tree 1 at progress 1, the overshoot at 1.2
// with colours held at 1), the soft-body constants, the held object between
// two hands, the refusals of trees beyond the counts, a failed allocation and
// a morph tree of another shape. Expected values are read straight from the
// data module's trees or follow from the fixed tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/object/stage_lights.h"
#include "src/pomu/al_chunk_set.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "support/resource_tree.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_garden_creature.h"
#include "tools/fixture/sample_pomu.h"

namespace {

// ---- Reading the data module's trees as stored ----

VxObject* ShapeTestTree(int32_t kind, int32_t tree) {
    auto* table = static_cast<Ref32<VxObject>*>(FindStageData("AL_RootObject"));
    if (table == nullptr) return nullptr;
    return table[(kind - 2) * 6 + tree].get();
}

void ShapeTestFlatten(VxObject* n, std::vector<VxObject*>* out) {
    while (n != nullptr) {
        out->push_back(n);
        ShapeTestFlatten(n->child.get(), out);
        n = n->sibling.get();
    }
}
std::vector<VxObject*> ShapeTestNodes(int32_t kind, int32_t tree) {
    std::vector<VxObject*> out;
    ShapeTestFlatten(ShapeTestTree(kind, tree), &out);
    return out;
}

// The first vertex chunk of a stored or copied vertex list.
struct ShapeTestVertices {
    const int32_t* first = nullptr;
    uint32_t stride = 0, count = 0;
    VxVector at(uint32_t v) const {
        VxVector p;
        std::memcpy(&p, first + size_t(v) * stride, sizeof p);
        return p;
    }
};
ShapeTestVertices ShapeTestVerticesOf(const int32_t* list) {
    ShapeTestVertices out;
    if (list == nullptr) return out;
    const uint32_t type = uint32_t(list[0]) & 0xFF;
    out.stride = type == 34 ? 3 : type == 35 ? 4 : type == 41 ? 6 : type == 42 ? 7 : 0;
    out.count = uint32_t(list[1]) >> 16;
    out.first = list + 2;
    return out;
}
ShapeTestVertices ShapeStoredVertices(const VxObject* node) {
    const auto* m = static_cast<const VxChunkModel*>(node->model.get());
    return m != nullptr ? ShapeTestVerticesOf(m->vlist.get()) : ShapeTestVertices{};
}
ShapeTestVertices ShapeDrawnVertices(const AL_ShapeNode* node) {
    const AL_ShapeModel* m = node != nullptr ? node->model() : nullptr;
    return m != nullptr ? ShapeTestVerticesOf(m->chunk.vlist.get()) : ShapeTestVertices{};
}
// The diffuse bytes R, G, B, A of a polygon list whose first chunk is the material.
void ShapeDiffuseBytes(const int16_t* plist, int out[4]) {
    const uint16_t w0 = uint16_t(plist[2]), w1 = uint16_t(plist[3]);
    out[0] = w1 & 0xFF;
    out[1] = w0 >> 8;
    out[2] = w0 & 0xFF;
    out[3] = w1 >> 8;
}
const int16_t* ShapeStoredPolygons(const VxObject* node) {
    const auto* m = static_cast<const VxChunkModel*>(node->model.get());
    return m != nullptr ? m->plist.get() : nullptr;
}

// The morph by its formula (doubles), for one value of the six trees S0, S1,
// SA, SB with a = b = 0.000001 (both axes 0).
double ShapeMorphAtZeroAxes(double s0, double s1, double sA, double sB, double p) {
    const double a = 0.000001, b = 0.000001;
    const double wA = a / (a + b), wB = b / (a + b);
    const double mix = wB * (s1 + b * (sB - s1)) + wA * (s1 + a * (sA - s1));
    return s0 + p * (mix - s0);
}

bool ShapeMorphsVertices(int32_t node) { return (kShapeMorphFlags[node] & 1) != 0; }
bool ShapeMorphsPlacement(int32_t node) { return (kShapeMorphFlags[node] & 2) != 0; }

class AlShapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        ReleaseDataModule();
        ALW_ControlTask = nullptr;
        ALW_ClearAll();
        ALW_GardenRunning = 0;
        ResetGardenStandIns();
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        crt::srand(77);
    }
    void TearDown() override {
        SetAllocationFailureAfter(-1);
        FreeAllTasks();
        ALW_ClearAll();
        ReleaseDataModule();
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    void LoadCreature(const fixture::GardenCreatureSpec& spec = {}) {
        fixture::PeDataModuleBuilder module;
        fixture::WriteSamplePomuData(module);
        fixture::AddGardenCreatureData(module, spec);
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", module.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    // A creature of the kind on its own record with these axes and progress.
    Task* Make(uint8_t kind, float axisA, float axisB, float progress, float alignment = 0.0f) {
        records_.push_back(std::make_unique<PomuData>());
        PomuData* d = records_.back().get();
        std::memset(d, 0, sizeof *d);
        d->kind = kind;
        d->genes.applied = 1;
        d->axisA = axisA;
        d->axisB = axisB;
        d->alignment = alignment;
        d->evolution = progress;
        const VxVector at{0.0f, 0.0f, 0.0f};
        return CreatePomu(d, 0, nullptr, &at, 0);
    }

    testtree::ResourceTree tree_;
    std::vector<std::unique_ptr<PomuData>> records_;
};

TEST_F(AlShapeTest, AxesZeroShowTreeZeroAtProgressZeroAndTreeOneAtProgressOne) {
    LoadCreature();
    struct Case {
        float progress;
        int32_t tree;
        float tolerance;
    } cases[] = {{0.0f, 0, 0.0f}, {1.0f, 1, 1e-5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        Task* task = Make(5, 0.0f, 0.0f, c.progress);
        ASSERT_NE(task, nullptr);
        PomuWork* work = PomuWorkOf(task);
        ASSERT_NE(work->shape.root, nullptr);
        const std::vector<VxObject*> stored = ShapeTestNodes(5, c.tree);
        ASSERT_EQ(stored.size(), size_t(fixture::kGardenCreatureNodes));
        int vertexNodes = 0;
        for (int32_t n = 0; n < fixture::kGardenCreatureNodes; ++n) {
            const AL_ShapeNode* node = work->shape.nodes[n];
            ASSERT_NE(node, nullptr) << n;
            if (ShapeMorphsPlacement(n)) {
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(node->object.pos[k], stored[n]->pos[k], c.tolerance) << n;
                EXPECT_EQ(node->object.ang[1], stored[n]->ang[1]) << n;
            }
            if (!ShapeMorphsVertices(n) || node->model() == nullptr) continue;
            ++vertexNodes;
            const ShapeTestVertices want = ShapeStoredVertices(stored[n]);
            const ShapeTestVertices got = ShapeDrawnVertices(node);
            ASSERT_EQ(got.count, want.count);
            for (uint32_t v = 0; v < want.count; ++v) {
                const VxVector a = got.at(v), b = want.at(v);
                if (c.tolerance == 0.0f) {
                    EXPECT_EQ(a.x, b.x) << n << " " << v;
                    EXPECT_EQ(a.y, b.y) << n << " " << v;
                    EXPECT_EQ(a.z, b.z) << n << " " << v;
                } else {
                    EXPECT_NEAR(a.x, b.x, c.tolerance) << n << " " << v;
                    EXPECT_NEAR(a.y, b.y, c.tolerance) << n << " " << v;
                    EXPECT_NEAR(a.z, b.z, c.tolerance) << n << " " << v;
                }
            }
        }
        EXPECT_GE(vertexNodes, 8);
    }
}

TEST_F(AlShapeTest, ProgressPastOneOvershootsInPositionsWhileColoursStayAtOne) {
    LoadCreature();
    Task* over = Make(5, 0.0f, 0.0f, 1.2f);
    Task* one = Make(5, 0.0f, 0.0f, 1.0f);
    ASSERT_NE(over, nullptr);
    ASSERT_NE(one, nullptr);
    const std::vector<VxObject*> t0 = ShapeTestNodes(5, 0), t1 = ShapeTestNodes(5, 1);
    const std::vector<VxObject*> tA = ShapeTestNodes(5, 5), tB = ShapeTestNodes(5, 3);
    int checked = 0;
    for (int32_t n = 0; n < fixture::kGardenCreatureNodes; ++n) {
        const AL_ShapeNode* node = PomuWorkOf(over)->shape.nodes[n];
        const AL_ShapeNode* atOne = PomuWorkOf(one)->shape.nodes[n];
        if (ShapeMorphsPlacement(n)) {
            for (int k = 0; k < 3; ++k) {
                const double want =
                    ShapeMorphAtZeroAxes(t0[n]->pos[k], t1[n]->pos[k], tA[n]->pos[k], tB[n]->pos[k], 1.2);
                EXPECT_NEAR(node->object.pos[k], want, 1e-5) << n;
                // 20 % past tree 1.
                EXPECT_NEAR(node->object.pos[k], t1[n]->pos[k] + 0.2 * (t1[n]->pos[k] - t0[n]->pos[k]), 1e-5) << n;
            }
        }
        if (!ShapeMorphsVertices(n) || node->model() == nullptr) continue;
        const ShapeTestVertices got = ShapeDrawnVertices(node), s0 = ShapeStoredVertices(t0[n]),
                                s1 = ShapeStoredVertices(t1[n]);
        for (uint32_t v = 0; v < got.count; ++v) {
            const VxVector a = got.at(v), p0 = s0.at(v), p1 = s1.at(v);
            EXPECT_NEAR(a.x, p1.x + 0.2f * (p1.x - p0.x), 1e-5) << n;
            EXPECT_NEAR(a.y, p1.y + 0.2f * (p1.y - p0.y), 1e-5) << n;
        }
        // The material colour: the same as at progress 1, within a step of tree 1's.
        int got4[4], one4[4], tree4[4];
        ShapeDiffuseBytes(node->model()->chunk.plist.get(), got4);
        ShapeDiffuseBytes(atOne->model()->chunk.plist.get(), one4);
        ShapeDiffuseBytes(ShapeStoredPolygons(t1[n]), tree4);
        int tree0[4];
        ShapeDiffuseBytes(ShapeStoredPolygons(t0[n]), tree0);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(got4[c], one4[c]) << n << " channel " << c;
            EXPECT_NEAR(got4[c], tree4[c], 1) << n << " channel " << c;
        }
        EXPECT_NE(got4[0], tree0[0]) << "the trees' colours differ";
        ++checked;
    }
    EXPECT_GE(checked, 8);
}

TEST_F(AlShapeTest, SoftBodyConstantsFollowTheParameterRows) {
    LoadCreature();
    Task* task = Make(5, 0.0f, 0.0f, 0.0f);
    ASSERT_NE(task, nullptr);
    PomuWork* work = PomuWorkOf(task);
    // The second modelled node (2, an ordinary one) takes row 1: t 0, b 0.2,
    // s 0.1 about (0, 0, 0); its first vertex lies 2 from that point.
    const AL_ShapeNode* second = work->shape.nodes[fixture::kGardenCreatureModelled[1]];
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->model(), nullptr);
    const VxVector v0 = ShapeDrawnVertices(second).at(0);
    ASSERT_FLOAT_EQ(std::sqrt(v0.x * v0.x + v0.y * v0.y + v0.z * v0.z), 2.0f);
    const AL_SoftVertex& s = second->model()->soft[0];
    EXPECT_NEAR(s.stiffness, 0.4f, 1e-5);
    EXPECT_NEAR(s.damping, 0.07935f, 1e-5);
    EXPECT_NEAR(s.friction, 0.92368f, 1e-5);

    // The body (the first modelled node, row 0: t 0.6, b 0.02, s 0.2 about
    // (0, 0.2, 0.2)), each vertex by the row's rule.
    const AL_ShapeNode* body = work->shape.nodes[1];
    const ShapeTestVertices bv = ShapeDrawnVertices(body);
    ASSERT_EQ(bv.count, 4u);
    for (uint32_t v = 0; v < bv.count; ++v) {
        const VxVector p = bv.at(v);
        const double dx = p.x, dy = p.y - 0.2, dz = p.z - 0.2;
        double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (dx * dx + dy * dy + dz * dz < 0.025) d = 0.0;
        const double k = d < 0.6 ? 0.02 : 0.02 + (d - 0.6) * 0.2;
        const double f = std::min(k * 0.032 + 0.86, 0.999);
        EXPECT_NEAR(body->model()->soft[v].stiffness, k, 1e-5) << v;
        EXPECT_NEAR(body->model()->soft[v].damping, (k * -0.043 + 0.123) * 0.75, 1e-5) << v;
        EXPECT_NEAR(body->model()->soft[v].friction, 1.0 - (1.0 - f) * 0.6, 1e-5) << v;
    }
}

TEST_F(AlShapeTest, TheHeldObjectSitsAtTheHandsAlongTheYaw) {
    LoadCreature();
    Task* task = Make(5, 0.0f, 0.0f, 0.0f);
    ASSERT_NE(task, nullptr);
    Task* held = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "held");
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(ALW_Register(kAlwToy, held, 1, nullptr), 1);
    PomuWork* work = PomuWorkOf(task);
    ALW_Entry* partner = ALW_EntryOf(held);
    ASSERT_NE(partner, nullptr);
    // Without a link nothing is placed.
    EXPECT_EQ(AL_SetHeldObjectPosition(task), 0);
    ASSERT_NE(ALW_LinkBoth(task, held), 0);
    const float r = 0.5f, lift = 0.3f;
    ALW_HoldOffsets(partner)[0] = r;
    ALW_HoldOffsets(partner)[1] = lift;
    const VxVector hand1{-0.6f, 1.0f, 0.2f}, hand2{0.6f, 1.2f, 0.2f};
    struct Case {
        uint32_t flags;
        int32_t yaw;
        VxVector hand;
        float reach;
    } cases[] = {
        {kPomuFlagHoldLeft | kPomuFlagHoldRight, 0x4000, {0.0f, 1.1f, 0.2f}, 0.0f},
        {kPomuFlagHoldLeft | kPomuFlagHoldRight, 0, {0.0f, 1.1f, 0.2f}, 0.0f},
        {kPomuFlagHoldLeft, 0x4000, hand1, r},
        {kPomuFlagHoldRight, 0x8000, hand2, r},
    };
    // Both hands: sqrt(r^2 + (half the gap)^2).
    const double gap = std::sqrt(1.2 * 1.2 + 0.2 * 0.2);
    const float both = float(std::sqrt(double(r) * r + (gap / 2) * (gap / 2)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        SCOPED_TRACE(c.yaw);
        // The pose step measures the hands; these are set as it would.
        work->shape.hand1 = hand1;
        work->shape.hand2 = hand2;
        work->flags = (work->flags & ~(kPomuFlagHoldLeft | kPomuFlagHoldRight)) | c.flags;
        work->object.ang.y = c.yaw;
        partner->linkState &= uint16_t(~0x2u);
        ASSERT_EQ(AL_SetHeldObjectPosition(task), 1);
        const float d = c.reach > 0.0f ? c.reach : both;
        const double angle = double(c.yaw) / 65536.0 * 2.0 * 3.14159265358979;
        VxVector point;
        std::memcpy(&point, partner->objectValues, sizeof point);
        EXPECT_NEAR(point.x, c.hand.x + std::sin(angle) * d, 1e-4);
        EXPECT_NEAR(point.z, c.hand.z + std::cos(angle) * d, 1e-4);
        EXPECT_NEAR(point.y, c.hand.y - lift, 1e-5);
        EXPECT_EQ(held->objectWork->ang.y, c.yaw);
        EXPECT_NE(partner->linkState & 0x2, 0);
    }
    // Wider hands reach further out.
    work->flags |= kPomuFlagHoldLeft | kPomuFlagHoldRight;
    work->object.ang.y = 0;
    work->shape.hand1 = VxVector{-1.5f, 1.0f, 0.0f};
    work->shape.hand2 = VxVector{1.5f, 1.0f, 0.0f};
    ASSERT_EQ(AL_SetHeldObjectPosition(task), 1);
    VxVector wide;
    std::memcpy(&wide, partner->objectValues, sizeof wide);
    EXPECT_NEAR(wide.z, std::sqrt(0.25 + 1.5 * 1.5), 1e-4);
}

TEST_F(AlShapeTest, TreesBeyondTheCountsAreRefused) {
    struct Case {
        const char* what;
        int32_t nodes;
        int32_t extraModelled;
    } cases[] = {{"41 nodes", 41, 0}, {"21 modelled nodes", 40, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::GardenCreatureSpec spec;
        spec.nodes = c.nodes;
        spec.extraModelled = c.extraModelled;
        LoadCreature(spec);
        SweepDeferredFree(1);
        const size_t before = GameBlocksHeld();
        Task* task = Make(5, 0.0f, 0.0f, 0.0f);
        ASSERT_NE(task, nullptr) << "the creature lives without a shape";
        PomuWork* work = PomuWorkOf(task);
        EXPECT_EQ(work->shape.root, nullptr);
        EXPECT_EQ(work->shape.nodes[1], nullptr);
        EXPECT_EQ(AL_BuildShape(task), 0);
        EXPECT_EQ(work->shape.root, nullptr);
        // Steps and the free run over the missing shape.
        ALW_GardenRunning = 1;
        for (int i = 0; i < 3; ++i) ExecTaskLevel(2);
        FreeTask(task);
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), before);
        ALW_GardenRunning = 0;
        FreeAllTasks();
        ReleaseDataModule();
    }
    // The same trees within the counts build.
    LoadCreature();
    Task* task = Make(5, 0.0f, 0.0f, 0.0f);
    ASSERT_NE(task, nullptr);
    EXPECT_NE(PomuWorkOf(task)->shape.root, nullptr);
}

TEST_F(AlShapeTest, AFailedAllocationBuildsNothingAndKeepsNothing) {
    LoadCreature();
    Task* task = Make(5, 0.3f, -0.4f, 0.5f);
    ASSERT_NE(task, nullptr);
    PomuWork* work = PomuWorkOf(task);
    ASSERT_NE(work->shape.root, nullptr);
    AL_FreeShape(task);
    SweepDeferredFree(1);
    const size_t before = GameBlocksHeld();
    // The build's allocations fail at the first, a middle one and the last.
    for (int32_t allowed : {0, 1, 7, 40, 120, 200}) {
        SCOPED_TRACE(allowed);
        SetAllocationFailureAfter(allowed);
        EXPECT_EQ(AL_BuildShape(task), 0);
        SetAllocationFailureAfter(-1);
        EXPECT_EQ(work->shape.root, nullptr);
        for (AL_ShapeNode* n : work->shape.nodes) EXPECT_EQ(n, nullptr);
        for (AL_MorphSet* s : work->shape.morphSets) EXPECT_EQ(s, nullptr);
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), before);
    }
    // With memory the same build succeeds.
    EXPECT_EQ(AL_BuildShape(task), 1);
    EXPECT_NE(work->shape.root, nullptr);
}

TEST_F(AlShapeTest, AMorphTreeOfAnotherShapeMixesOnlyWhatBothHold) {
    fixture::GardenCreatureSpec spec;
    spec.shortTree = 1;  // tree 1: 30 nodes, two vertices a model
    LoadCreature(spec);
    Task* task = Make(5, 0.0f, 0.0f, 1.0f);
    ASSERT_NE(task, nullptr);
    PomuWork* work = PomuWorkOf(task);
    ASSERT_NE(work->shape.root, nullptr);
    const std::vector<VxObject*> t0 = ShapeTestNodes(5, 0), t1 = ShapeTestNodes(5, 1);
    ASSERT_EQ(t1.size(), 30u);
    int mixed = 0, kept = 0;
    for (int32_t n = 0; n < fixture::kGardenCreatureNodes; ++n) {
        const AL_ShapeNode* node = work->shape.nodes[n];
        if (!ShapeMorphsVertices(n) || node->model() == nullptr) continue;
        const ShapeTestVertices got = ShapeDrawnVertices(node), s0 = ShapeStoredVertices(t0[n]);
        ASSERT_EQ(got.count, 4u);
        for (uint32_t v = 0; v < 4; ++v) {
            const bool both = n < 30 && v < 2;
            const VxVector want = both ? ShapeStoredVertices(t1[n]).at(v) : s0.at(v);
            EXPECT_NEAR(got.at(v).x, want.x, 1e-5) << n << " " << v;
            EXPECT_NEAR(got.at(v).y, want.y, 1e-5) << n << " " << v;
            (both ? mixed : kept) += 1;
        }
    }
    EXPECT_GT(mixed, 0);
    EXPECT_GT(kept, 0);
}

TEST_F(AlShapeTest, TheCopyOfAPolygonListStopsAtAStrayChunkType) {
    fixture::GardenCreatureSpec spec;
    spec.strayChunkNode = 1;  // a type-40 chunk after the body's material
    LoadCreature(spec);
    Task* task = Make(5, 0.0f, 0.0f, 0.0f);
    ASSERT_NE(task, nullptr);
    PomuWork* work = PomuWorkOf(task);
    ASSERT_NE(work->shape.root, nullptr);
    const int16_t* copy = work->shape.nodes[1]->model()->chunk.plist.get();
    ASSERT_NE(copy, nullptr);
    // The material (four words) and the end: the strip after the stray chunk
    // is not taken.
    EXPECT_EQ(uint16_t(copy[0]) & 0xFF, 17);
    EXPECT_EQ(uint16_t(copy[4]), 255);
    // Another node's list is whole: material, strip, end.
    const int16_t* other = work->shape.nodes[4]->model()->chunk.plist.get();
    EXPECT_EQ(uint16_t(other[4]) & 0xFF, 64);
    EXPECT_EQ(uint16_t(other[4 + 2 + uint16_t(other[5])]), 255);
    ALW_GardenRunning = 1;
    for (int i = 0; i < 3; ++i) ExecTaskLevel(2);
}

TEST_F(AlShapeTest, ARebuildTakesKindsTwoAndFiveToTwentyFiveOnly) {
    LoadCreature();
    Task* task = Make(kPomuKindChild, 0.0f, 0.0f, 0.0f);
    ASSERT_NE(task, nullptr);
    PomuWork* work = PomuWorkOf(task);
    struct Case {
        int32_t kind;
        int32_t result;
        uint8_t kindAfter;
    } cases[] = {{3, 0, 2}, {4, 0, 2}, {1, 0, 2}, {26, 0, 2}, {5, 1, 5}, {25, 1, 25}, {2, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const AL_ShapeNode* before = work->shape.root;
        const int32_t links = GardenStandIns[kStandInMemoryLinks].calls;
        EXPECT_EQ(AL_RebuildShape(c.kind, task), c.result);
        EXPECT_EQ(work->data->kind, c.kindAfter);
        ASSERT_NE(work->shape.root, nullptr);
        EXPECT_EQ(work->shape.root != before, c.result == 1);
        EXPECT_EQ(GardenStandIns[kStandInMemoryLinks].calls, links + c.result);
    }
    // The rebuilt shape is the new kind's: kind 25 reads the adult trees.
    ASSERT_EQ(AL_RebuildShape(25, task), 1);
    const std::vector<VxObject*> stored = ShapeTestNodes(25, 0);
    EXPECT_FLOAT_EQ(work->shape.nodes[1]->object.pos[1], stored[1]->pos[1]);
}

TEST_F(AlShapeTest, TheBodyColourTintsTheColouredNodesOnly) {
    LoadCreature();
    Task* task = Make(5, 0.0f, 0.0f, 0.0f);
    ASSERT_NE(task, nullptr);
    PomuWork* work = PomuWorkOf(task);
    int before2[4];
    ShapeDiffuseBytes(work->shape.nodes[2]->model()->chunk.plist.get(), before2);
    AL_SetBodyColor(task, 8);  // 0xFF007FFF
    EXPECT_EQ(work->data->bodyColour, 8);
    for (int32_t n : {1, 16, 19, 22, 30}) {
        int c[4];
        ShapeDiffuseBytes(work->shape.nodes[n]->model()->chunk.plist.get(), c);
        EXPECT_EQ(c[0], 0x00) << n;
        EXPECT_EQ(c[1], 0x7F) << n;
        EXPECT_EQ(c[2], 0xFF) << n;
        EXPECT_EQ(c[3], 0xFF) << n;
    }
    int after2[4];
    ShapeDiffuseBytes(work->shape.nodes[2]->model()->chunk.plist.get(), after2);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(after2[c], before2[c]);
    // An index past the table sets nothing.
    AL_SetBodyColor(task, 28);
    EXPECT_EQ(work->data->bodyColour, 8);
    // A creature built with a colour byte takes it.
    Task* red = Make(5, 0.0f, 0.0f, 0.0f);
    ASSERT_NE(red, nullptr);
    PomuWorkOf(red)->data->bodyColour = 7;
    AL_FreeShape(red);
    ASSERT_EQ(AL_BuildShape(red), 1);
    int c[4];
    ShapeDiffuseBytes(PomuWorkOf(red)->shape.nodes[1]->model()->chunk.plist.get(), c);
    EXPECT_EQ(c[0], 0xFF);
    EXPECT_EQ(c[1], 0x00);
    EXPECT_EQ(c[2], 0x00);
}

TEST_F(AlShapeTest, TheRotationSamplerSlotsHoldTheStandardSamplerOutsideThePose) {
    LoadCreature();
    EXPECT_EQ(MotionRotationSamplers[0], vxEvalAngle3Keys);
    EXPECT_EQ(MotionRotationSamplers[1], vxEvalAngle3Keys);
    Task* task = Make(5, 0.0f, 0.0f, 0.0f);
    ASSERT_NE(task, nullptr);
    ALW_GardenRunning = 1;
    ExecTaskLevel(2);
    EXPECT_EQ(MotionRotationSamplers[0], vxEvalAngle3Keys);
    EXPECT_EQ(MotionRotationSamplers[1], vxEvalAngle3Keys);
    // The garden's sampler: the 16-bit difference, so a key pair across the
    // half turn goes the short way.
    const VxAngle3Key keys[2] = {{0, 0x7000, 0, -0x100}, {10, -0x7000, 0x1000, 0x100}};
    VxAngle3 out{};
    AL_SampleRotation(keys, 2, 5.0f, &out);
    EXPECT_EQ(out.x, 0x8000);
    EXPECT_EQ(out.y, 0x800);
    EXPECT_EQ(out.z, 0);
}

// The creature drawn by its display: the body where the shape tree stands,
// nothing at all when its build failed.
class AlShapePictureTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        modeltest::ModelScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        ReleaseDataModule();
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        ResetStageLightState();
        for (int slot = 0; slot < 4; ++slot) SetStageLightRecord(slot, &kNeutralStageLight);
        fixture::PeDataModuleBuilder module;
        fixture::WriteSamplePomuData(module);
        fixture::AddGardenCreatureData(module);
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", module.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    void TearDown() override {
        SetAllocationFailureAfter(-1);
        FreeAllTasks();
        ReleaseDataModule();
        AL_CurrentArea = AL_NextArea = kAreaNone;
        modeltest::ModelScene::TearDown();
    }
    testtree::ResourceTree tree_;
};

TEST_F(AlShapePictureTest, AFailedBuildDrawsNothing) {
    // The body (node 1) stands 1.03 above the creature: at the view's centre.
    const VxVector at{0.0f, -1.03f, 0.0f};
    struct Case {
        int32_t allowed;  // allocations the build may make (-1 all)
        bool drawn;
    } cases[] = {{-1, true}, {0, false}, {25, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.allowed);
        PomuData d{};
        d.kind = 5;
        d.genes.applied = 1;
        Task* task = CreatePomu(&d, 0, nullptr, &at, 0);
        ASSERT_NE(task, nullptr);
        if (c.allowed >= 0) {
            AL_FreeShape(task);
            SetAllocationFailureAfter(c.allowed);
            EXPECT_EQ(AL_BuildShape(task), 0);
            SetAllocationFailureAfter(-1);
        }
        ClearFrame();
        PomuDisplay(task);
        const std::vector<uint8_t> frame = Frame();
        int lit = 0;
        for (float x : {-0.4f, 0.0f, 0.4f}) {
            for (float y : {-0.4f, 0.0f, 0.3f}) {
                int px, py;
                Project(x, y, &px, &py);
                if (!modeltest::Near(Pixel(frame, px, py), 0xFF000000u, 3)) ++lit;
            }
        }
        if (c.drawn) EXPECT_GE(lit, 6);
        else EXPECT_EQ(lit, 0);
        FreeTask(task);
    }
}

}  // namespace
