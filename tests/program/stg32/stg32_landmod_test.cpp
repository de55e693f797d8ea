// Stage 32's land-model flip-book, drawn off-screen from small land tables
// built here: every instance of a group shows the model of frame
// (stage frame mod F), a group without a frame-0 model gets no record, a gap
// in the frames ends the group there, and the task's end gives back every
// block it took.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/win_debug.h"
#include "port/vx_object.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/stg32/stg32_kinds.h"
#include "src/stg32/stg32_landmod.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "tests/support/debug_lines.h"
#include "tests/support/effect_scene.h"
#include "tests/support/flat_quad.h"
#include "tests/support/model_scene.h"

namespace {

constexpr uint32_t kRed = 0xFF0000u, kGreen = 0x00FF00u, kBlue = 0x0000FFu, kBlack = 0u;

// A land table built in memory: nodes and entries added one at a time.
struct MemoryLand {
    // Below 4 GiB: the entries and the table refer to them in 32 bits.
    lowtest::LowVector<VxObject> nodes;
    lowtest::LowVector<LandEntry> entries;
    LandTable table{};
    explicit MemoryLand(size_t capacity) {
        nodes.reserve(capacity);
        entries.reserve(capacity);
    }
    // One entry of group word (group << 8 | frame) whose node sits at (x, y)
    // with the model (null: a node without a model).
    void Add(uint32_t group, uint32_t frame, VxChunkModel* model, float x, float y) {
        VxObject n{};
        n.model = model;
        n.pos[0] = x;
        n.pos[1] = y;
        n.scl[0] = n.scl[1] = n.scl[2] = 1.0f;
        nodes.push_back(n);
        LandEntry e{};
        e.centreX = x;
        e.centreY = y;
        e.radius = 1.0f;
        e.object = &nodes.back();
        e.groups = group << 8 | frame;
        entries.push_back(e);
        table.entryCount = static_cast<int16_t>(entries.size());
        table.visibleCount = table.entryCount;
        table.entries = entries.data();
    }
};

class LandModChgTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        held_ = GameBlocksHeld();
        savedFrame_ = StageFrameCounter;
    }
    void TearDown() override {
        StageFrameCounter = savedFrame_;
        EffectDrawScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    std::vector<uint8_t> DrawAt(Task* task, uint32_t stageFrame) {
        ClearFrame();
        StageFrameCounter = stageFrame;
        task->display(task);
        return Frame();
    }
    size_t held_ = 0;
    uint32_t savedFrame_ = 0;
};

// Group 3 plays red, green, blue at both of its instances (left and right);
// the entries of frames 1 and 2 give only models and are not drawn where their
// nodes lie. Group 7 has no frame-0 model: it gets no record and nothing shows
// at its instance. Group 9 has frames 0 and 2 but no 1: it plays frame 0 only.
TEST_F(LandModChgTest, EveryInstanceShowsTheFrameOfTheStageFrameCounter) {
    modeltest::ColourQuad red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), white(255, 255, 255);
    MemoryLand land(16);
    land.Add(3, 0, &red.model, -1.5f, 0.0f);
    land.Add(3, 1, &green.model, 0.0f, -1.5f);
    land.Add(9, 0, &white.model, 0.0f, 1.5f);
    land.Add(7, 0, nullptr, 0.0f, 0.0f);
    land.Add(7, 1, &green.model, 0.0f, 0.0f);
    land.Add(3, 2, &blue.model, -1.5f, -1.5f);
    land.Add(9, 2, &red.model, 1.5f, -1.5f);
    land.Add(3, 0, &white.model, 1.5f, 0.0f);  // a second instance: its own model is not used

    Task* task = CreateLandModChg(&land.table);
    ASSERT_NE(task, nullptr);
    EXPECT_STREQ(task->name, "LandModChg");
    EXPECT_EQ(LandModGroupCountOf(task), 2);  // groups 3 and 9

    const uint32_t group3[3] = {kRed, kGreen, kBlue};
    for (uint32_t f : {0u, 1u, 2u, 3u, 4u, 5u, 1000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(f);
        const std::vector<uint8_t> frame = DrawAt(task, f);
        const uint32_t want = group3[f % 3];
        EXPECT_TRUE(modeltest::Near(At(frame, -1.5f, 0.0f), want, 8)) << std::hex << At(frame, -1.5f, 0.0f);
        EXPECT_TRUE(modeltest::Near(At(frame, 1.5f, 0.0f), want, 8)) << std::hex << At(frame, 1.5f, 0.0f);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 1.5f), 0xFFFFFFu, 8));  // group 9: frame 0 only
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), kBlack, 8));     // group 7: nothing
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, -1.5f), kBlack, 8));    // frame entries not drawn
        EXPECT_TRUE(modeltest::Near(At(frame, -1.5f, -1.5f), kBlack, 8));
        EXPECT_TRUE(modeltest::Near(At(frame, 1.5f, -1.5f), kBlack, 8));
    }
    FreeTask(task);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held_);
}

// An instance is drawn at its node's position turned by its angles: a quad
// that covers only x > 0 of its node, turned a half turn about Z, covers the
// other side.
TEST_F(LandModChgTest, AnInstanceIsTurnedByItsNodeAngles) {
    modeltest::FlatQuad right = modeltest::FlatQuad::Facing(0.2f, 1.0f, -0.4f, 0.4f, 0.0f, 0, 255, 0);
    MemoryLand land(2);
    land.Add(1, 0, &right.model, 0.0f, 0.0f);
    land.nodes[0].ang[2] = 0x8000;
    Task* task = CreateLandModChg(&land.table);
    ASSERT_NE(task, nullptr);
    const std::vector<uint8_t> frame = DrawAt(task, 0);
    EXPECT_TRUE(modeltest::Near(At(frame, -0.6f, 0.0f), kGreen, 8));
    EXPECT_TRUE(modeltest::Near(At(frame, 0.6f, 0.0f), kBlack, 8));
    FreeTask(task);
}

// The task holds the table's texture list only while it lives: its end clears
// the slot (so the list, which is the table's, is not freed with the task) and
// gives back every array, whatever the groups held.
TEST_F(LandModChgTest, TheEndFreesEveryArrayAndClearsTheTextureSlot) {
    modeltest::ColourQuad red(255, 0, 0);
    // The list and its name lie below 4 GiB (the table refers to them in 32 bits).
    struct List {
        VxTexName names[1] = {};
        VxTexlist list{names, 1};
    };
    lowtest::LowObject<List> listRecord;
    VxTexlist& list = listRecord->list;
    MemoryLand land(64);
    for (uint32_t g = 0; g < 6; ++g)
        for (uint32_t f = 0; f < 5; ++f) land.Add(g * 40, f, &red.model, float(g), float(f));
    for (uint32_t g = 0; g < 6; ++g) land.Add(g * 40, 0, &red.model, 0.0f, 0.0f);
    land.table.texlist = &list;
    Task* task = CreateLandModChg(&land.table);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(LandModGroupCountOf(task), 6);
    ASSERT_NE(LandModGroupsOf(task), nullptr);
    EXPECT_EQ(LandModGroupsOf(task)[5].frameCount, 5u);
    EXPECT_EQ(LandModGroupsOf(task)[5].instanceCount, 2u);
    EXPECT_EQ(reinterpret_cast<VxTexlist*>(task->userWork), &list);
    FreeTask(task);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held_);
    // Without memory at any step of the building: no task and nothing kept.
    for (int allowed = 0; allowed < 40; ++allowed) {
        SCOPED_TRACE(allowed);
        SetAllocationFailureAfter(allowed);
        Task* t = CreateLandModChg(&land.table);
        SetAllocationFailureAfter(-1);
        if (t != nullptr) {
            EXPECT_EQ(LandModGroupCountOf(t), 6);
            FreeTask(t);
            SweepDeferredFree(1);
            EXPECT_EQ(GameBlocksHeld(), held_);
            break;
        }
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), held_);
    }
}

TEST_F(LandModChgTest, GroupRangeSpansTheEntriesAndIsMinusOneWhenEmpty) {
    MemoryLand land(8);
    int32_t hi = 0, lo = 0;
    GetLandModelGroupRange(&land.table, &hi, &lo);
    EXPECT_EQ(hi, -1);
    EXPECT_EQ(lo, -1);
    GetLandModelGroupRange(nullptr, &hi, &lo);
    EXPECT_EQ(hi, -1);
    EXPECT_EQ(lo, -1);
    land.Add(12, 3, nullptr, 0, 0);
    land.Add(5, 0, nullptr, 0, 0);
    land.Add(255, 255, nullptr, 0, 0);
    land.Add(9, 1, nullptr, 0, 0);
    GetLandModelGroupRange(&land.table, &hi, &lo);
    EXPECT_EQ(hi, 255);
    EXPECT_EQ(lo, 5);
    // Only the low 16 bits of the word are the group word.
    land.entries[2].groups = 0x7FFF0000u | (2u << 8);
    GetLandModelGroupRange(&land.table, &hi, &lo);
    EXPECT_EQ(hi, 12);
    EXPECT_EQ(lo, 2);
}

// No table, an empty one, or one without any frame-0 model: no task in the
// first two cases (said once), a task drawing nothing in the last.
TEST_F(LandModChgTest, NoTableOrAnEmptyOneMakesNoTaskAndSaysSoOnce) {
    stagetest::DebugLines.clear();
    win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
    EXPECT_EQ(CreateLandModChg(nullptr), nullptr);
    EXPECT_EQ(CreateLandModChg(nullptr), nullptr);
    MemoryLand empty(1);
    EXPECT_EQ(CreateLandModChg(&empty.table), nullptr);
    win::SetDebugOutputSink(nullptr, nullptr);
    EXPECT_EQ(stagetest::SaidContaining("no land-model table"), 1);
    EXPECT_EQ(TaskLevelHeads[1], nullptr);

    modeltest::ColourQuad red(255, 0, 0);
    MemoryLand modelless(4);
    modelless.Add(4, 0, nullptr, 0.0f, 0.0f);
    modelless.Add(4, 1, &red.model, 0.0f, 0.0f);
    Task* task = CreateLandModChg(&modelless.table);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(LandModGroupCountOf(task), 0);
    const std::vector<uint8_t> frame = DrawAt(task, 1);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), kBlack, 8));
    FreeTask(task);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held_);
}

}  // namespace
