// Garden water over the sample tree's water trees: the scroll steps of a mesh
// tree's copy, the race's texture stepping on a chunk tree, the managers made
// from a table (none when its first object is null) and the chunk-tree copy,
// which draws as its source and frees every block it took.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/kernel/fade.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/pomu/al_draw.h"
#include "src/pomu/al_water.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_garden_body.h"

namespace {

int CountWaterTasks(const char* name) {
    int n = 0;
    for (int level = 0; level < kTaskLevelCount - 1; ++level) {
        const Task* head = TaskLevelHeads[level];
        if (head == nullptr) continue;
        const Task* t = head;
        do {
            if (t->name != nullptr && std::strcmp(t->name, name) == 0) ++n;
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return n;
}

// The (u, v) pairs of a mesh model's texture-coordinate record r.
std::vector<int16_t> UvOf(const VxObject* node, int r) {
    const auto* model = static_cast<const VxMeshModel*>(node->model.get());
    int seen = 0;
    for (const VxMeshAttr* a = model->attrs.get(); a->attr != kVxMeshAttrEnd; ++a) {
        if (a->attr != kVxMeshAttrTex0 || seen++ != r) continue;
        const auto* p = static_cast<const int16_t*>(a->data.get());
        return std::vector<int16_t>(p, p + 2 * fixture::kGardenWaterPairs);
    }
    return {};
}

VxObject* g_waterDrawn = nullptr;
void DrawWaterTree(Task*) {
    // Flat red (colour code 9): the copy's lists and node are what is drawn.
    if (g_waterDrawn != nullptr) AL_DrawObjectWithColour(9, g_waterDrawn);
}

class AlWaterTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        FreeAllTasks();
        mesh_ = static_cast<VxObject*>(FindStageData("korvaleAlWaterMesh"));
        chunk_ = static_cast<VxObject*>(FindStageData("korvaleAlWaterChunk"));
        ASSERT_NE(mesh_, nullptr);
        ASSERT_NE(chunk_, nullptr);
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
    }
    void TearDown() override {
        FreeAllTasks();
        for (AL_WaterEntry& e : AL_RaceWaterTable) e.tree = nullptr;
        g_waterDrawn = nullptr;
        AL_CurrentArea = AL_NextArea = kAreaNone;
        SampleTreeScene::TearDown();
    }
    VxObject* mesh_ = nullptr;
    VxObject* chunk_ = nullptr;
};

TEST_F(AlWaterTest, AStepOfMinusSixTakesTheOffsetFromZeroTo250AndExactly256Stays) {
    AL_ScrollRecord* r = AL_CreateMeshScroll(mesh_, 0.0f, -6.0f);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->copy, nullptr);
    EXPECT_NE(r->copy, mesh_);
    AL_MeshScrollStep(r);
    EXPECT_FLOAT_EQ(r->offsetV, 250.0f);
    EXPECT_FLOAT_EQ(r->offsetU, 0.0f);
    for (int rec = 0; rec < 2; ++rec) {
        SCOPED_TRACE(rec);
        const std::vector<int16_t> copy = UvOf(r->copy, rec), source = UvOf(mesh_, rec);
        ASSERT_EQ(copy.size(), size_t(2 * fixture::kGardenWaterPairs));
        for (int k = 0; k < fixture::kGardenWaterPairs; ++k) {
            // The source keeps the fixture's values; the copy is moved by 250 in v.
            EXPECT_EQ(source[2 * k], fixture::kGardenWaterUv[rec][k][0]);
            EXPECT_EQ(source[2 * k + 1], fixture::kGardenWaterUv[rec][k][1]);
            EXPECT_EQ(copy[2 * k], fixture::kGardenWaterUv[rec][k][0]);
            EXPECT_EQ(copy[2 * k + 1], fixture::kGardenWaterUv[rec][k][1] + 250);
        }
    }
    AL_MeshScrollStep(r);
    EXPECT_FLOAT_EQ(r->offsetV, 244.0f);
    EXPECT_EQ(UvOf(r->copy, 1)[1], fixture::kGardenWaterUv[1][0][1] + 244);
    // Exactly 256 is inside the range; 256.5 is not.
    r->offsetV = 256.0f;
    r->stepV = 0.0f;
    AL_MeshScrollStep(r);
    EXPECT_FLOAT_EQ(r->offsetV, 256.0f);
    EXPECT_EQ(UvOf(r->copy, 0)[3], fixture::kGardenWaterUv[0][1][1] + 256);
    r->stepV = 0.5f;
    AL_MeshScrollStep(r);
    EXPECT_FLOAT_EQ(r->offsetV, 0.5f);
    AL_FreeMeshScroll(r);
}

TEST_F(AlWaterTest, RaceEntryZeroStartsAtTexture22AndStepsDownWrappingBelow8By14) {
    AL_RaceWaterTable[0].tree = chunk_;
    AL_CreateCnkWaterManagers();
    ASSERT_EQ(CountWaterTasks("CnkWaterManagerExecutor"), 1);
    EXPECT_FLOAT_EQ(AL_RaceWaterTable[0].current, 22.0f);
    const auto* model = static_cast<const VxChunkModel*>(chunk_->model.get());
    // 22 - 0.8 k: 21.2, 20.4, ... 8.4 at the 17th frame, 7.6 at the 18th, which
    // wraps to 21.6.
    const int expected[19] = {0, 21, 20, 19, 18, 18, 17, 16, 15, 14, 14, 13, 12, 11, 10, 10, 9, 8, 21};
    for (int frame = 1; frame <= 18; ++frame) {
        SCOPED_TRACE(frame);
        ExecTaskLevel(2);
        EXPECT_EQ(AL_ChunkFirstTextureId(model), expected[frame]);
    }
    EXPECT_NEAR(AL_RaceWaterTable[0].current, 21.6f, 1e-4f);
}

TEST_F(AlWaterTest, ATableWhoseFirstObjectIsNullMakesNoManager) {
    AL_WaterEntry table[3] = {};
    table[1].tree = mesh_;
    table[1].scroll = 1;
    AL_CreateWaterManagers(table);
    EXPECT_EQ(CountWaterTasks("WaterManagerExecutor"), 0);
    // With the object first: one manager with its scrolled copy, which the
    // pending area change takes away with every block it held.
    const size_t before = GameBlocksHeld() - GameBlocksQueued();
    table[0] = table[1];
    table[0].stepV = -6.0f;
    table[1] = AL_WaterEntry{};
    AL_CreateWaterManagers(table);
    ASSERT_EQ(CountWaterTasks("WaterManagerExecutor"), 1);
    ExecTaskLevel(1);
    EXPECT_EQ(CountWaterTasks("WaterManagerExecutor"), 1);
    AL_NextArea = kAreaLobby;
    ExecTaskLevel(1);
    EXPECT_EQ(CountWaterTasks("WaterManagerExecutor"), 0);
    EXPECT_EQ(GameBlocksHeld() - GameBlocksQueued(), before);
}

TEST_F(AlWaterTest, AChunkCopyDrawsAsItsSourceAndFreesToNoBlock) {
    Task* drawer = CreateTask(2, EmptyFunction, "WaterDrawer");
    ASSERT_NE(drawer, nullptr);
    drawer->display = DrawWaterTree;
    vxSetTexlist(GardenTexlist(1));
    const VxVector eye{0.0f, 20.0f, 20.0f}, look{0.0f, -20.0f, -20.0f};
    FadeColour = 0;
    g_waterDrawn = chunk_;
    const std::vector<uint8_t> source = ShootFromTestCamera(eye, look);
    EXPECT_EQ(PixelOfWorldPoint(source, eye, look, {0.0f, 0.0f, 0.0f}) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(PixelOfWorldPoint(source, eye, look, {14.0f, 0.0f, 0.0f}) & 0xFFFFFFu, 0u);

    const size_t before = GameBlocksHeld() - GameBlocksQueued();
    VxObject* copy = AL_CopyChunkTree(chunk_);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->model.get(), chunk_->model.get());
    EXPECT_EQ(static_cast<VxChunkModel*>(copy->model.get())->r, 0.0f);
    g_waterDrawn = copy;
    const std::vector<uint8_t> drawn = ShootFromTestCamera(eye, look);
    EXPECT_EQ(drawn, source);
    AL_FreeChunkTree(copy);
    g_waterDrawn = nullptr;
    EXPECT_EQ(GameBlocksHeld() - GameBlocksQueued(), before);

    // A failed allocation at any point of the copy: null, nothing kept.
    int refused = 0;
    for (int32_t allowed = 0; allowed < 8; ++allowed) {
        SetAllocationFailureAfter(allowed);
        VxObject* c = AL_CopyChunkTree(chunk_);
        SetAllocationFailureAfter(-1);
        if (c == nullptr) ++refused;
        else AL_FreeChunkTree(c);
        EXPECT_EQ(GameBlocksHeld() - GameBlocksQueued(), before) << allowed;
    }
    EXPECT_EQ(refused, 4);  // the node, the model, the vertex list, the polygon list
    EXPECT_EQ(AL_CopyChunkTree(nullptr), nullptr);
}

}  // namespace
