// The HUD's small windows drawn off-screen: the technique score after a trick,
// the players' action windows and their select button, the kart mode's text
// windows and the button guide.
#include "src/frontend/hud_windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/frontend/front_end_table.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"
#include "tests/support/resource_tree.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/screen_writer.h"

namespace {

class HudWindows : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        HudDigitTexlist = nullptr;
        HudMargin = 40.0f;
        HudVisible = 1;
        TwoPlayerMode = 0;
        CurrentStage = 3;
        TechniqueCount = 0;
        std::memset(&work, 0, sizeof work);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
    }
    void TearDown() override {
        FreeAllTasks();
        PlayerWorks[0] = PlayerWorks[1] = nullptr;
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        ReleaseHudWindowTexts();
        ReleaseHudDigits();
        ReleaseHudTexts();
        TwoPlayerMode = 0;
        SweepDeferredFree(1);
        ScreenScene::TearDown();
    }
    int Count(const std::vector<uint8_t>& frame, int x0, int y0, int x1, int y1, uint32_t colour, int tol) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (screentest::NearColor(Pixel(frame, x, y) | 0xFF000000u, colour, tol)) ++n;
        return n;
    }
    int Lit(const std::vector<uint8_t>& frame, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if ((Pixel(frame, x, y) & 0x00FFFFFFu) != 0) ++n;
        return n;
    }
    // The colour of an opaque-looking rectangle drawn over black (alpha blend).
    static uint32_t OverBlack(uint32_t argb) {
        const uint32_t a = argb >> 24;
        uint32_t out = 0xFF000000u;
        for (int shift : {16, 8, 0}) out |= (((argb >> shift) & 0xFFu) * a / 255u) << shift;
        return out;
    }
    PlayerWork work;
};

// Points graded by hundreds: 1000 and above gold, 500-999 silver, below bronze;
// 40 frames, one-player play only, one trick counted each.
TEST_F(HudWindows, TechniqueScoreShowsItsGradeColourForFortyFrames) {
    const int x0 = int(kHudWindows.techniqueX), y0 = int(kHudWindows.techniqueY);
    struct Case {
        int32_t points;
        uint32_t colour;
    } const cases[] = {{1000, 0xFFFFD040u}, {500, 0xFFE0E0FFu}, {200, 0xFFFF9050u}, {5000, 0xFFFFD040u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        FreeAllTasks();
        ClearFrame();
        const int32_t before = TechniqueCount;
        ShowTechniqueScore(c.points);
        EXPECT_EQ(TechniqueCount, before + 1);
        DisplayAllTasks();
        auto frame = Frame();
        EXPECT_GT(Count(frame, x0, y0, x0 + 100, y0 + 40, c.colour, 40), 15);
        EXPECT_EQ(Lit(frame, 0, 0, 640, y0 - 2), 0);  // nothing above the points
        for (int i = 0; i < kTechniqueScoreFrames - 1; ++i) ExecAllTaskLevels();
        ClearFrame();
        DisplayAllTasks();
        EXPECT_GT(Lit(Frame(), x0, y0, x0 + 100, y0 + 40), 15) << "frame 40";
        ExecAllTaskLevels();
        ExecAllTaskLevels();
        ClearFrame();
        DisplayAllTasks();
        EXPECT_EQ(Lit(Frame(), 0, 0, 640, 480), 0) << "after 40 frames";
    }
    // Two players: nothing shown, nothing counted.
    TwoPlayerMode = 1;
    const int32_t before = TechniqueCount;
    ShowTechniqueScore(1000);
    ClearFrame();
    DisplayAllTasks();
    EXPECT_EQ(Lit(Frame(), 0, 0, 640, 480), 0);
    EXPECT_EQ(TechniqueCount, before);
}

// One square per ring entry, the selected one lit; the select button moves the
// selection on (wrapping) and writes the selected action.
TEST_F(HudWindows, ActionWindowShowsTheRingAndSelectMovesThroughIt) {
    PlayerWorks[0] = &work;
    work.requests[0] = 3;
    work.requests[1] = 42;
    work.requests[2] = 74;
    work.requestCount = 3;
    Task* window = CreateActionWindow(0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ActionWindowTask(0), window);
    const float step = kHudWindows.actionSquare + kHudWindows.actionGap;
    const int y = int(kHudWindows.actionY[0]) + 10;
    auto squareColour = [&](const std::vector<uint8_t>& frame, int i) {
        return Pixel(frame, int(kHudWindows.actionX[0] + float(i) * step) + 10, y) | 0xFF000000u;
    };
    auto selectedSquare = [&]() {
        ClearFrame();
        DisplayAllTasks();
        const auto frame = Frame();
        int selected = -1, plain = 0;
        for (int i = 0; i < 3; ++i) {
            const uint32_t c = squareColour(frame, i);
            if (screentest::NearColor(c, OverBlack(kHudWindows.actionSelected), 6)) selected = i;
            else if (screentest::NearColor(c, OverBlack(kHudWindows.actionColor), 6)) ++plain;
        }
        EXPECT_EQ(plain, 2);
        // No fourth square.
        EXPECT_EQ(squareColour(frame, 3) & 0x00FFFFFFu, 0u);
        return selected;
    };
    EXPECT_EQ(selectedSquare(), 0);
    const int8_t expected[] = {42, 74, 3, 42};
    for (int press = 0; press < 4; ++press) {
        ControlRecords[0].pressed = kActionSelectButton;
        ExecAllTaskLevels();
        EXPECT_EQ(work.offeredAction, expected[press]) << press;
        EXPECT_EQ(selectedSquare(), (press + 1) % 3) << press;
    }
    // Without the button the selection stays.
    ControlRecords[0].pressed = 0x4;
    ExecAllTaskLevels();
    EXPECT_EQ(selectedSquare(), 1);
    // An empty ring draws nothing.
    work.requestCount = 0;
    ExecAllTaskLevels();
    ClearFrame();
    DisplayAllTasks();
    EXPECT_EQ(Lit(Frame(), 0, 0, 640, 480), 0);
    // A second window replaces the first.
    Task* again = CreateActionWindow(0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ActionWindowTask(0), again);
    FreeTask(again);
    EXPECT_EQ(ActionWindowTask(0), nullptr);
}

TEST_F(HudWindows, PlayerTwoHasNoActionWindowOnTheListedStages) {
    for (int16_t stage : {19, 20, 29, 33, 42}) {
        CurrentStage = stage;
        EXPECT_EQ(CreateActionWindow(1), nullptr) << stage;
        EXPECT_NE(CreateActionWindow(0), nullptr) << stage;
    }
    CurrentStage = 21;
    EXPECT_NE(CreateActionWindow(1), nullptr);
    EXPECT_EQ(CreateActionWindow(2), nullptr);
    EXPECT_EQ(CreateActionWindow(-1), nullptr);
}

// Placed by index, hidden until shown, then 40 frames of waiting and an
// opening of 8 a frame leftwards from x 580 up to the text's width, the text
// once open; the record forgets the task when it ends.
TEST_F(HudWindows, CartWindowWaitsThenOpensToItsTextWidth) {
    TextSurface* text = CreateTextSurface("LAP 2", 1, -1, -1);
    ASSERT_NE(text, nullptr);
    const int textWidth = text->textWidth;
    ASSERT_GT(textWidth, 16);
    for (int32_t index : {0, 1, 2}) {
        CartAWindow r{};
        r.text = text;
        ASSERT_NE(CreateCartAWindow(&r, index), nullptr);
        EXPECT_EQ(r.y, index == 1 ? 200.0f : 400.0f);
        EXPECT_EQ(r.x, 580.0f);
        EXPECT_EQ(r.shown, 0);
        FreeTask(r.task);
        EXPECT_EQ(r.task, nullptr);
    }
    CartAWindow r{};
    r.text = text;
    ASSERT_NE(CreateCartAWindow(&r, 1), nullptr);
    for (int i = 0; i < 50; ++i) ExecAllTaskLevels();
    DisplayAllTasks();
    EXPECT_EQ(Lit(Frame(), 0, 0, 640, 480), 0) << "hidden";
    r.shown = 1;
    for (int i = 0; i < kCartWindowWait; ++i) ExecAllTaskLevels();
    ClearFrame();
    DisplayAllTasks();
    EXPECT_EQ(Lit(Frame(), 0, 0, 640, 480), 0) << "waiting";
    ExecAllTaskLevels();
    EXPECT_EQ(r.width, 8.0f);
    ClearFrame();
    DisplayAllTasks();
    auto frame = Frame();
    // The frame from 580 - 8 - 8 to 588 at y 200.
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, 570, 200) | 0xFF000000u, 0xFFFFFFFFu, 8));
    EXPECT_EQ(Pixel(frame, 560, 210) & 0x00FFFFFFu, 0u);
    EXPECT_EQ(Lit(frame, 0, 0, 640, 198), 0);
    const int steps = (textWidth + 7) / 8;
    for (int i = 1; i < steps + 3; ++i) ExecAllTaskLevels();
    EXPECT_EQ(r.width, float(textWidth));
    ClearFrame();
    DisplayAllTasks();
    frame = Frame();
    const int left = 580 - textWidth;
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, left - 7, 200) | 0xFF000000u, 0xFFFFFFFFu, 8));
    EXPECT_EQ(Pixel(frame, left - 12, 210) & 0x00FFFFFFu, 0u);
    // The white text inside the box.
    EXPECT_GT(Count(frame, left, 202, 580, 230, 0xFFFFFFFFu, 40), 20);
    // Lowered: gone at once.
    r.shown = 0;
    ExecAllTaskLevels();
    ClearFrame();
    DisplayAllTasks();
    EXPECT_EQ(Lit(Frame(), 0, 0, 640, 480), 0);
    FreeTask(r.task);
    FreeTextSurface(text);
}

// Prompts from the right: texture k of the list for prompt k (here the digit
// list, so prompt k shows digit k's picture), or a square and a letter.
TEST_F(HudWindows, ButtonGuideDrawsTheShownPromptsAtTheLowerRight) {
    const float size = kHudWindows.guideSize, step = size + kHudWindows.guideGap;
    auto square = [&](int k, int* x0, int* x1) {
        *x1 = int(kHudWindows.guideRight - float(k) * step);
        *x0 = *x1 - int(size);
    };
    const int y0 = int(kHudWindows.guideY), y1 = y0 + int(size);
    DrawButtonGuide(7, nullptr, 1, 0, 1);
    auto frame = Frame();
    for (int k = 0; k < 3; ++k) {
        int x0, x1;
        square(k, &x0, &x1);
        const int lit = Lit(frame, x0 + 2, y0 + 2, x1 - 2, y1 - 2);
        if (k == 1) EXPECT_EQ(lit, 0) << k;
        else EXPECT_GT(lit, int(size * size) / 2) << k;
    }
    EXPECT_EQ(Lit(frame, 0, 0, 640, y0 - 1), 0);

    screentest::SolidTexlist tables{0xFFFFFFFFu, 9};
    testtree::ResourceTree tree;
    tree.WriteData("prs/HUD_DIGIT.pak", fixture::HudDigitPak());
    ASSERT_TRUE(LoadHudDigits());
    ClearFrame();
    DrawButtonGuide(0, HudDigitTexlist, 0, 1, 1);
    frame = Frame();
    int x0, x1;
    square(0, &x0, &x1);
    EXPECT_EQ(Lit(frame, x0, y0, x1, y1), 0);
    for (int k : {1, 2}) {
        square(k, &x0, &x1);
        EXPECT_GT(Count(frame, x0, y0, x1, y1, fixture::kSampleHudDigitColour, 40), 10) << k;
    }
    // Digit 1 (two bars) lights fewer pixels than digit 2 (five).
    square(1, &x0, &x1);
    const int one = Lit(frame, x0, y0, x1, y1);
    square(2, &x0, &x1);
    EXPECT_LT(one, Lit(frame, x0, y0, x1, y1));
}

}  // namespace
