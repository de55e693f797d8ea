// The props and decorations of stages 5 to 7 over stage data of ours: each row
// draws the model its table names (the sample boxes are told apart by their
// colours), and without the data a row draws its plain box and says so once.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_math.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/stagecommon/props.h"
#include "src/stagecommon/static_model.h"
#include "tests/support/debug_lines.h"
#include "tests/support/model_scene.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_scenery_props.h"

namespace {

class PropsDataTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        modeltest::ModelScene::SetUp();
        tree_ = std::make_unique<testtree::ResourceTree>();
        InstallAllocatorTable();
        hooks_.Install();
        FreeAllTasks();
        SweepDeferredFree(1);
        savedStage_ = CurrentStage;
        stagetest::DebugLines.clear();
        win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        win::SetDebugOutputSink(nullptr, nullptr);
        ReleaseDataModule();
        tree_.reset();
        CurrentStage = savedStage_;
        hooks_.Restore();
        modeltest::ModelScene::TearDown();
    }
    void PdWriteData() {
        fixture::PeDataModuleBuilder b;
        fixture::AddSceneryPropData(b);
        tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    // Loaded at the origin with no viewer needed (range 0 never unloads), then
    // drawn at a twentieth over a cleared frame; the colour at (0, 0.2).
    uint32_t PdColourOf(TaskCallback load, const char* row) {
        SetObjectSlot slot{};
        slot.unloadRangeSquared = 0.0f;
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, row);
        if (t == nullptr) return 0;
        t->setEntry = &slot;
        t->exec(t);
        ClearFrame();
        vxPushMatrix();
        vxScale(vxCurrentMatrix(), 0.05f, 0.05f, 0.05f);
        if (t->display != nullptr) t->display(t);
        vxPopMatrix();
        const auto frame = Frame();
        t->setEntry = nullptr;
        FreeTask(t);
        SweepDeferredFree(0);
        int px, py;
        Project(0.0f, 0.2f, &px, &py);
        return Pixel(frame, px, py) | 0xFF000000u;
    }
    static uint32_t PdArgb(const fixture::SceneryPropBox& box) {
        return 0xFF000000u | uint32_t(box.rgb[0]) << 16 | uint32_t(box.rgb[1]) << 8 | box.rgb[2];
    }

    // Made after the scene, whose shaders are read from the tree before it.
    std::unique_ptr<testtree::ResourceTree> tree_;
    sampletest::ObjectKernelHooks hooks_;
    int16_t savedStage_ = 0;
};

TEST_F(PropsDataTest, WithoutItsModelARowDrawsThePlainBoxAndSaysSoOnce) {
    CurrentStage = 5;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(modeltest::Near(PdColourOf(&PropLoadPpkBg, "PPK_BG"), kPropPlainColour)) << i;
    EXPECT_EQ(stagetest::SaidContaining("props: no model korvaleStg05PropFruitL for PPK_BG"), 1);
    CurrentStage = 6;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(modeltest::Near(PdColourOf(&PropLoadTimF, "TIMF"), kPropPlainColour)) << i;
    EXPECT_EQ(stagetest::SaidContaining("props: no model korvaleStg06PropTimF for TIMF"), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(modeltest::Near(PdColourOf(&ObjectMiLatti, "MILATTI"), kStaticModelPlainColour)) << i;
    EXPECT_EQ(stagetest::SaidContaining("stage objects: no model korvaleStg07DecorLattice for MILATTI"), 1);
}

TEST_F(PropsDataTest, StageFiveRowsDrawTheirModelByIndex) {
    ASSERT_NO_FATAL_FAILURE(PdWriteData());
    CurrentStage = 5;
    struct Case {
        const char* row;
        TaskCallback load;
        int model;
    } const cases[] = {{"TIM", &PropLoadTim, 0},       {"KUSA", &PropLoadKusa, 1},   {"KAKASI", &PropLoadKakasi, 2},
                       {"FENCES", &PropLoadFences, 3}, {"FENCE", &PropLoadFence, 4}, {"WOODEAD", &PropLoadWoodead, 5},
                       {"PPK_SM", &PropLoadPpkSm, 6},  {"PPK_BG", &PropLoadPpkBg, 7}};
    for (const Case& c : cases) {
        const uint32_t want = PdArgb(fixture::kStage5PropBoxes[c.model]);
        EXPECT_TRUE(modeltest::Near(PdColourOf(c.load, c.row), want, 4)) << c.row << std::hex << " " << want;
    }
    EXPECT_EQ(stagetest::SaidContaining("props: no model"), 0);
}

TEST_F(PropsDataTest, StageSixAndSevenRowsDrawTheirOwnModels) {
    ASSERT_NO_FATAL_FAILURE(PdWriteData());
    CurrentStage = 6;
    const TaskCallback six[7] = {&PropLoadRcross, &PropLoadTim,   &PropLoadTimF,   &PropLoadKusa,
                                 &PropLoadKakasi, &PropLoadFence, &PropLoadWoodead};
    for (int i = 0; i < 7; ++i) {
        const uint32_t want = PdArgb(fixture::kStage6PropBoxes[i]);
        EXPECT_TRUE(modeltest::Near(PdColourOf(six[i], fixture::kStage6PropRows[i]), want, 4))
            << fixture::kStage6PropRows[i];
    }
    CurrentStage = 7;
    const TaskCallback seven[6] = {&ObjectMiTruckP, &ObjectMiKusa, &ObjectMiLatti,
                                   &ObjectMiRail,   &ObjectMiRing, &ObjectMiFence};
    for (int i = 0; i < 6; ++i) {
        const uint32_t want = PdArgb(fixture::kStage7DecorationBoxes[i]);
        EXPECT_TRUE(modeltest::Near(PdColourOf(seven[i], fixture::kStage7DecorationRows[i]), want, 4))
            << fixture::kStage7DecorationRows[i];
    }
    EXPECT_EQ(stagetest::SaidContaining("no model"), 0);
}

// The water weed's quad, drawn at a fifth: its shape motion moves it 4 along x
// (0.8 on screen) from frame 0 to frame 7, so its frame decides where it shows.
TEST_F(PropsDataTest, TheWaterWeedIsMorphedToItsFrame) {
    ASSERT_NO_FATAL_FAILURE(PdWriteData());
    CurrentStage = 7;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectMiZuKusa, "MIZUKUSA");
    ASSERT_NE(t, nullptr);
    SetObjectSlot slot{};
    t->setEntry = &slot;  // range 0: never unloaded
    t->exec(t);
    ASSERT_EQ(t->display, &WeedDisplay);
    struct Case {
        float frame;
        float litX;  // the quad's centre on screen: its shift x 0.2 x frame / 7
    } const cases[] = {{0.0f, 0.0f}, {7.0f, 0.8f}, {3.5f, 0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        SetWeedFrame(t, c.frame);
        ClearFrame();
        vxPushMatrix();
        vxScale(vxCurrentMatrix(), 0.2f, 0.2f, 0.2f);
        t->display(t);
        vxPopMatrix();
        const auto frame = Frame();
        for (float x : {0.0f, 0.4f, 0.8f}) {
            int px, py;
            Project(x, 0.4f, &px, &py);
            EXPECT_EQ((Pixel(frame, px, py) & 0x00FFFFFFu) != 0, x == c.litX) << x;
        }
    }
    t->setEntry = nullptr;
    EXPECT_EQ(stagetest::SaidContaining("water weed"), 0);
}

}  // namespace
