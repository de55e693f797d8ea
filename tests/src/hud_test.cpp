// The HUD drawn off-screen: the score, time, rings and lives, the score switch,
// the number records' clamp and offsets, and the wide-screen margin.
#include "src/hud.h"

#include <gtest/gtest.h>

#include <vector>

#include "port/shell_state.h"
#include "src/front_end_table.h"
#include "src/score.h"
#include "tests/support/screen_scene.h"

namespace {

class HudDraw : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        HudDigitTexlist = nullptr;
        HudMargin = 0.0f;
        HudDigitOffset = kHudDigitOffset;
        DisplaySwitches[1] = 1;
        HudVisible = 1;
    }
    void TearDown() override {
        ReleaseHudTexts();
        ScreenScene::TearDown();
    }
    // Lit pixels of the frame inside a rectangle.
    int Lit(const std::vector<uint8_t>& frame, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if ((Pixel(frame, x, y) & 0x00FFFFFFu) != 0) ++n;
        return n;
    }
    struct Box {
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    };
    Box Bounds(const std::vector<uint8_t>& frame) const {
        Box b;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if ((Pixel(frame, x, y) & 0x00FFFFFFu) != 0) {
                    b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
                }
        return b;
    }
};

TEST_F(HudDraw, ScoreTimeRingsAndLivesShowOnlyWithTheScoreSwitch) {
    HudCounters.score = 1234;
    HudCounters.rings[0] = 56;
    HudCounters.lives[0] = 7;
    HudCounters.minutes = 1;
    HudCounters.seconds = 23;
    DisplayScoreHud();
    const auto on = Frame();
    const int m = int(40.0f);  // a 4:3 screen's margin
    const int xl = int(kHudLayout.labelX) + m, xn = int(kHudLayout.numberX) + m;
    struct Row {
        const char* what;
        float y;
    } const rows[] = {{"score", kHudLayout.scoreY}, {"time", kHudLayout.timeY}, {"rings", kHudLayout.ringsY}};
    for (const Row& r : rows) {
        EXPECT_GT(Lit(on, xl, int(r.y), xn - 4, int(r.y) + 18), 10) << r.what << " label";
        EXPECT_GT(Lit(on, xn, int(r.y), xn + 120, int(r.y) + 18), 10) << r.what << " digits";
    }
    EXPECT_GT(Lit(on, xl, int(kHudLayout.livesY), xl + 80, int(kHudLayout.livesY) + 24), 100) << "lives";
    // Between the rows and below the rings nothing is drawn.
    EXPECT_EQ(Lit(on, 0, 200, 640, 400), 0);

    ClearFrame();
    DisplaySwitches[1] = 0;
    DisplayScoreHud();
    EXPECT_EQ(Lit(Frame(), 0, 0, 640, 480), 0);
}

TEST_F(HudDraw, NumbersClampToTheirLimitAndSitAtTheMarginAndDigitOffset) {
    auto draw = [&](int32_t value, int32_t limit, float margin) {
        ClearFrame();
        HudMargin = margin;
        const HudNumber n{kHudNumberClamp, 2, limit, value, 100.0f, 100.0f, 0.0f, 1.0f, 0xFFFFFFFFu};
        DrawHudNumber(&n);
        return Frame();
    };
    const auto clamped = draw(123, 99, 0.0f);
    EXPECT_EQ(clamped, draw(99, 99, 0.0f));
    EXPECT_NE(clamped, draw(123, 999, 0.0f));

    const Box at0 = Bounds(clamped);
    ASSERT_GE(at0.x1, 0);
    // The digits start at x (glyph bearings aside) and hang from y + 7.
    EXPECT_GE(at0.x0, 100);
    EXPECT_LT(at0.x0, 100 + int(HudDigitWidth()));
    EXPECT_GE(at0.y0, 107);
    EXPECT_LT(at0.y1, 107 + 32);
    // The margin moves the whole number right.
    const Box at30 = Bounds(draw(99, 99, 30.0f));
    EXPECT_EQ(at30.x0, at0.x0 + 30);
    EXPECT_EQ(at30.y0, at0.y0);
    // A zero digit offset lifts it by 7.
    HudDigitOffset = 0.0f;
    const Box lifted = Bounds(draw(99, 99, 0.0f));
    EXPECT_EQ(lifted.y0, at0.y0 - 7);
}

TEST_F(HudDraw, RingCounterSetsTheMarginForTheScreenShape) {
    struct Case {
        int w, h;
        float margin;  // 40 - 276 x (aspect / (4/3) - 1)
    } const cases[] = {{640, 480, 40.0f}, {1280, 720, -52.0f}, {1024, 768, 40.0f}};
    for (const Case& c : cases) {
        StartScene(c.w, c.h);
        DrawRingCounter(0, 0, 72.0f);
        EXPECT_NEAR(HudMargin, c.margin, 0.01f) << c.w << "x" << c.h;
    }
}

}  // namespace
