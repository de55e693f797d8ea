// The 3D line queue: grouping by kind and colour, full groups, the ninth
// colour, groups ending when not fed, and a drawn group emptied after the last
// viewport.
#include <gtest/gtest.h>

#include <vector>

#include "src/kernel/vx_line3d.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "tests/support/screen_scene.h"

namespace {

class Line3DTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        saved = EffectBuffer;
        buffer.assign(kLineGroupCount, LineGroup{});
        EffectBuffer = buffer.data();
        CurrentViewportIndex = 0;
        ActiveViewportCount = 1;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (Task* t : LineGroupTasks) EXPECT_EQ(t, nullptr);
        EffectBuffer = saved;
        ScreenScene::TearDown();
    }
    static int Groups() {
        int n = 0;
        for (Task* t : LineGroupTasks) n += t != nullptr;
        return n;
    }
    std::vector<LineGroup> buffer;
    void* saved = nullptr;
};

const float kSegment[6] = {-1, 0, -10, 1, 0, -10};

TEST_F(Line3DTest, ThreeHundredSegmentsFillOneGroupAndStartASecond) {
    const uint32_t color = 0xFF00FF00u;
    for (int i = 0; i < 300; ++i) DrawLine3D(kSegment, &color, 0);
    ASSERT_EQ(Groups(), 2);
    EXPECT_EQ(buffer[0].count, 512u);
    EXPECT_EQ(buffer[1].count, 2u * (300 - 256));
    EXPECT_EQ(buffer[1].kind, 0);
    EXPECT_EQ(buffer[1].color, color);
    EXPECT_EQ(LineGroupTasks[0]->display, DrawLine3DSegments);
    EXPECT_STREQ(LineGroupTasks[0]->name, "DrawLine3DExec");
}

TEST_F(Line3DTest, KindsPickTheirPassesAndANinthColourIsDropped) {
    struct Case {
        int32_t kind;
        bool pass1;
        TaskCallback display;
    } const cases[] = {{0, true, DrawLine3DSegments}, {1, false, DrawLine3DSegments}, {2, false, DrawLine3DSegments},
                       {3, true, DrawLine3DPoints},   {4, false, DrawLine3DPoints},   {5, false, DrawLine3DPoints}};
    uint32_t colors[9];
    for (int i = 0; i < 6; ++i) {
        colors[i] = 0xFF000000u | static_cast<uint32_t>(i);
        DrawLine3D(kSegment, &colors[i], cases[i].kind);
        Task* t = LineGroupTasks[i];
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(cases[i].pass1 ? t->display : t->display3, cases[i].display) << cases[i].kind;
        EXPECT_EQ(buffer[i].count, cases[i].kind < 3 ? 2u : 1u);
    }
    for (int i = 6; i < 9; ++i) {
        colors[i] = 0xFF000000u | static_cast<uint32_t>(i);
        DrawLine3D(kSegment, &colors[i], 0);
    }
    EXPECT_EQ(Groups(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_NE(buffer[i].color, colors[8]);
}

TEST_F(Line3DTest, AGroupNotFedEndsAndItsSlotIsFreed) {
    const uint32_t color = 0xFFFFFFFFu;
    DrawLine3D(kSegment, &color, 0);
    ExecTaskLevel(5);  // fed this frame: stays
    ASSERT_NE(LineGroupTasks[0], nullptr);
    // The frame draws it; after the only viewport the group is empty.
    DisplayTaskList(TaskLevelHeads[5]);
    EXPECT_EQ(buffer[0].count, 0u);
    const auto frame = Frame();
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, 320, 240), color, 40)) << std::hex << Pixel(frame, 320, 240);
    ExecTaskLevel(5);  // nothing added: it ends
    EXPECT_EQ(LineGroupTasks[0], nullptr);
}

TEST_F(Line3DTest, SplitScreenEmptiesAfterTheSecondViewport) {
    const uint32_t color = 0xFFFF0000u;
    DrawLine3D(kSegment, &color, 3);
    ActiveViewportCount = 2;
    CurrentViewportIndex = 0;
    DisplayTaskList(TaskLevelHeads[5]);
    EXPECT_EQ(buffer[0].count, 1u);
    CurrentViewportIndex = 1;
    DisplayTaskList(TaskLevelHeads[5]);
    EXPECT_EQ(buffer[0].count, 0u);
    CurrentViewportIndex = 0;
    ActiveViewportCount = 1;
}

}  // namespace
