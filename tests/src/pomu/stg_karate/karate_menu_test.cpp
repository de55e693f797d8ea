// The karate menus drawn off-screen over the fixture builder's karate text
// archive (every sprite frame in a colour of its own): the mode and course
// buttons at their places, lit by the flow's cursor, their slide in after
// their delays and out after a choice, the course menu's fourth course and
// back button only while the fourth course is open, the banners' slides and
// the parts they uncover, the side banner's depth behind the select menu,
// the backdrop's fade and the back panel. Slides are followed frame by frame
// with their formulas worked here.
#include "src/pomu/stg_karate/karate_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "port/vx_sprite.h"
#include "src/kernel/text_surface.h"
#include "src/pomu/al_message.h"
#include "tools/fixture/sample_garden_text.h"
#include "src/pomu/menu/pomu_select.h"
#include "tests/support/karate_hud_scene.h"

namespace {

using karatetest::AtFactor;
using karatetest::Menu;

class KarateMenuDraw : public karatetest::KarateHudScene {
protected:
    bool Shows(const std::vector<uint8_t>& f, int x, int y, uint32_t want, int tolerance = 6) const {
        return screentest::NearColor(At(f, x, y), want, tolerance);
    }
    bool Black(const std::vector<uint8_t>& f, int x, int y) const { return (Pixel(f, x, y) & 0x00FFFFFFu) == 0; }
};

// A button's slide in: offsets frame by frame from its start offset after
// `wait` frames: int(o' / -100 x 7 + 4) with o' = max(o, -100), until it
// passes 0.
std::vector<float> SlideIn(float start, int wait, int frames) {
    std::vector<float> out;
    float o = start;
    for (int f = 1; f <= frames; ++f) {
        if (f > wait && o < 0.0f) {
            const float held = o < -100.0f ? -100.0f : o;
            o += float(int(held / -100.0f * 7.0f + 4.0f));
            if (o >= 0.0f) o = 0.0f;
        }
        out.push_back(o);
    }
    return out;
}

// A banner's x frame by frame: entering from 700 by int((x - rest) / span x
// k + c) until at rest, after `wait` frames.
std::vector<float> BannerIn(float rest, float span, float k, float c, int wait, int frames) {
    std::vector<float> out;
    float x = 700.0f;
    for (int f = 1; f <= frames; ++f) {
        if (f > wait && x > rest) {
            x -= float(int((x - rest) / span * k + c));
            if (x <= rest) x = rest;
        }
        out.push_back(x);
    }
    return out;
}

TEST_F(KarateMenuDraw, TheModeMenuLightsTheButtonUnderTheCursor) {
    ASSERT_NE(CreateKarateMenu(flow_, kKarateModeMenu), nullptr);
    EXPECT_EQ(work_.busy, 1);
    struct Case {
        uint8_t cursor;
        bool fightLit, backLit;
    } const cases[] = {{0, true, false}, {kKarateCursorBack, false, true}, {2, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.cursor));
        work_.cursor = c.cursor;
        Steps(150);
        const std::vector<uint8_t> f = Draw();
        // The fight button's left cap (frame 15) at 176 + and its label
        // (frame 13, drawn in full colour) at (194, 158).
        EXPECT_TRUE(Shows(f, 185, 175, c.fightLit ? Menu(15) : AtFactor(Menu(15), 0.7f)))
            << std::hex << At(f, 185, 175);
        EXPECT_TRUE(Shows(f, 300, 185, Menu(13)));
        // The back button's middle (frame 22) above its label (frame 20).
        EXPECT_TRUE(Shows(f, 320, 343, c.backLit ? Menu(22) : AtFactor(Menu(22), 0.7f))) << std::hex << At(f, 320, 343);
        EXPECT_TRUE(Shows(f, 320, 358, Menu(20)));
        // The fight button's thirteen middle pieces and its right cap: 20
        // pixels each from 196, frame 19 at 456 to 476.
        if (!c.fightLit) {
            EXPECT_TRUE(Shows(f, 190, 155, AtFactor(Menu(15), 0.7f)));
            EXPECT_TRUE(Shows(f, 206, 155, AtFactor(Menu(16), 0.7f)));
            EXPECT_TRUE(Shows(f, 226, 155, AtFactor(Menu(17), 0.7f)));
            EXPECT_TRUE(Shows(f, 246, 155, AtFactor(Menu(18), 0.7f)));
            EXPECT_TRUE(Shows(f, 453, 175, AtFactor(Menu(16), 0.7f)));
            EXPECT_TRUE(Shows(f, 466, 175, AtFactor(Menu(19), 0.7f)));
            EXPECT_TRUE(Black(f, 478, 175));
            EXPECT_TRUE(Black(f, 173, 175));
        }
    }
}

TEST_F(KarateMenuDraw, TheCourseMenuHasItsFourthCourseAndBackButtonOnlyWhenOpen) {
    struct Case {
        uint16_t flags;
        bool open;
    } const cases[] = {{0, false}, {kKarateFourthCourseOpen, true}, {kKarateRunOver, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        FreeAllTasks();
        flow_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "KarateMainExec");
        KarateMainTask = flow_;
        Flow().flags = c.flags;
        work_.cursor = 1;
        ASSERT_NE(CreateKarateMenu(flow_, kKarateCourseMenu), nullptr);
        Steps(200);
        EXPECT_EQ(Children(), 1);
        const std::vector<uint8_t> f = Draw();
        // Courses 1 to 3: the left cap (frame 24) at 232, rows 52 apart; the
        // second lit.
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(Shows(f, 240, 150 + 52 * k, k == 1 ? Menu(24) : AtFactor(Menu(24), 0.7f)))
                << k << std::hex << " " << At(f, 240, 150 + 52 * k);
        // Their labels (27 and 29 four pixels further left).
        EXPECT_TRUE(Shows(f, 300, 158, Menu(27)));
        EXPECT_TRUE(Shows(f, 300, 262, Menu(29)));
        EXPECT_TRUE(Shows(f, 254, 158, Menu(27)));
        if (c.open) {
            EXPECT_TRUE(Shows(f, 240, 306, AtFactor(Menu(24), 0.7f)));
            EXPECT_TRUE(Shows(f, 300, 314, Menu(30)));
            EXPECT_TRUE(Shows(f, 276, 345, AtFactor(Menu(31), 0.7f)));
            EXPECT_TRUE(Shows(f, 320, 349, Menu(34)));
        } else {
            EXPECT_TRUE(Black(f, 240, 306));
            EXPECT_TRUE(Black(f, 300, 314));
            EXPECT_TRUE(Black(f, 276, 345));
            EXPECT_TRUE(Black(f, 320, 349));
        }
    }
}

TEST_F(KarateMenuDraw, ButtonsSlideInAfterTheirDelaysAndSlowDownNearTheirPlaces) {
    work_.cursor = 2;  // nothing lit: scale 1
    ASSERT_NE(CreateKarateMenu(flow_, kKarateModeMenu), nullptr);
    // The fight button (index 0) starts at -(288 + 320 + 100) and waits 15
    // frames; the back button (index 1) at -(120 + 320 + 100), 25 frames. The
    // menu's first frame makes them, and they run from that frame on.
    const std::vector<float> fight = SlideIn(-708.0f, 15, 120);
    const std::vector<float> back = SlideIn(-540.0f, 25, 120);
    for (int n = 1; n <= 120; ++n) {
        Step();
        if (n % 7 != 0 && n != 16 && n != 26) continue;
        SCOPED_TRACE(n);
        const std::vector<uint8_t> f = Draw();
        // The fight button's right cap ends at 476 + offset, the back button's
        // right cap at 380 + offset.
        const int fightEnd = 476 + int(fight[n - 1]);
        if (fightEnd > 4) {
            EXPECT_TRUE(Shows(f, fightEnd - 3, 175, AtFactor(Menu(19), 0.7f))) << fightEnd;
            EXPECT_TRUE(Black(f, fightEnd + 3, 175)) << fightEnd;
        } else {
            EXPECT_TRUE(Black(f, 2, 175));
        }
        const int backEnd = 380 + int(back[n - 1]);
        if (backEnd > 4) {
            EXPECT_TRUE(Shows(f, backEnd - 3, 343, AtFactor(Menu(23), 0.7f))) << backEnd;
            EXPECT_TRUE(Black(f, backEnd + 3, 343)) << backEnd;
        }
    }
    // 11 pixels a frame far out, 4 on the last frames.
    EXPECT_FLOAT_EQ(fight[16] - fight[15], 11.0f);
    EXPECT_FLOAT_EQ(fight.back(), 0.0f);
}

TEST_F(KarateMenuDraw, AChoicePausesTheMenuTwelveFramesBeforeItsButtonsLeaveAndItEnds) {
    // Frames from the request until the fight button's left cap has left its
    // place, for a choice (1) and for the other requests (2 and 3).
    auto departure = [&](int8_t scene) {
        FreeAllTasks();
        flow_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "KarateMainExec");
        KarateMainTask = flow_;
        work_.cursor = 0;
        CreateKarateMenu(flow_, kKarateModeMenu);
        Steps(150);
        EXPECT_EQ(Step(), 0);  // all idle
        EXPECT_EQ(Step(scene), 1);
        for (int n = 1; n < 200; ++n) {
            const std::vector<uint8_t> f = Draw();
            // While paused the pulse stops: the cap starts at 176 exactly.
            if (scene == kKarateScenePomuChosen && n <= 11) {
                EXPECT_TRUE(Shows(f, 178, 175, Menu(15))) << n;
                EXPECT_TRUE(Black(f, 174, 175)) << n;
            }
            if (!Shows(f, 178, 175, Menu(15))) return n;
            EXPECT_EQ(Step(), 1) << n;
        }
        return -1;
    };
    const int chosen = departure(kKarateScenePomuChosen);
    const int back = departure(kKarateSceneBackToMode);
    const int confirmed = departure(kKarateSceneCourseConfirmed);
    ASSERT_GT(back, 0);
    EXPECT_EQ(chosen - back, 12);
    EXPECT_EQ(confirmed, back);
    // The buttons slide out to their start offsets and the menu frees itself
    // once it has none; every frame until its last is busy.
    int frames = 0;
    uint8_t busy = 1;
    while (Children() > 0 && frames < 400) {
        EXPECT_EQ(busy, 1) << frames;
        busy = Step();
        ++frames;
    }
    EXPECT_EQ(Children(), 0);
    EXPECT_GT(frames, 30);
}

TEST_F(KarateMenuDraw, TheSideBannerSlidesInUncoveringItsPictureAndLeavesTwentyFramesAfterTheCourse) {
    ASSERT_NE(CreateKarateSideBanner(flow_), nullptr);
    const std::vector<float> xs = BannerIn(68.0f, 632.0f, 18.0f, 6.0f, 0, 80);
    bool sawCut = false, sawHidden = false;
    for (int n = 1; n <= 80; ++n) {
        const uint8_t busy = Step();
        const float x = xs[n - 1];
        EXPECT_EQ(busy, x > 68.0f || (n > 1 && xs[n - 2] > 68.0f) ? 1 : 0) << n;
        const std::vector<uint8_t> f = Draw();
        const int xi = int(x);
        SCOPED_TRACE(xi);
        if (xi > 88 && xi <= 344) {
            // The picture (frame 2) from x on; frame 1, the band's end, left
            // of it.
            EXPECT_TRUE(Shows(f, xi + 6, 60, Menu(2)));
            EXPECT_TRUE(Shows(f, xi - 3, 60, Menu(1)));
            sawCut = true;
        } else if (xi > 344 && xi < 630) {
            EXPECT_TRUE(Shows(f, xi + 6, 60, Menu(0)));  // the band alone
            sawHidden = true;
        }
    }
    EXPECT_TRUE(sawCut);
    EXPECT_TRUE(sawHidden);
    ASSERT_FLOAT_EQ(xs.back(), 68.0f);
    std::vector<uint8_t> f = Draw();
    EXPECT_TRUE(Shows(f, 50, 60, Menu(1)));
    EXPECT_TRUE(Shows(f, 100, 60, Menu(2)));
    EXPECT_TRUE(Shows(f, 100, 44, Menu(0)));
    EXPECT_TRUE(Shows(f, 100, 90, Menu(0)));
    EXPECT_TRUE(Shows(f, 400, 60, Menu(0)));
    EXPECT_TRUE(Shows(f, 635, 60, Menu(0)));
    EXPECT_TRUE(Black(f, 100, 100));
    // It holds through other requests, then leaves 20 frames after the
    // course is confirmed and frees itself past 700.
    Step(kKarateScenePomuChosen);
    Steps(5);
    EXPECT_TRUE(Shows(Draw(), 50, 60, Menu(1)));
    EXPECT_EQ(Step(kKarateSceneCourseConfirmed), 0);
    for (int n = 1; n <= 19; ++n) EXPECT_EQ(Step(), 0) << n;
    EXPECT_TRUE(Shows(Draw(), 50, 60, Menu(1)));
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(Step(), 1);  // moving: 6 pixels on its first frame
    EXPECT_TRUE(Black(Draw(), 50, 60));
    EXPECT_TRUE(Shows(Draw(), 56, 60, Menu(1)));
    int frames = 0;
    while (Children() > 0 && frames < 100) {
        Step();
        ++frames;
    }
    EXPECT_EQ(Children(), 0);
}

TEST_F(KarateMenuDraw, TheSideBannerDrawsBehindTheSelectWindowsWhileTheyTakeInput) {
    ASSERT_NE(CreateKarateSideBanner(flow_), nullptr);
    Steps(80);
    // An opaque plate (the entry port's plain texture 6) at depth -20 in
    // front of the banner's band at (400, 60) when the banner lies at -34,
    // behind it at -2.
    const uint32_t plate = fixture::SampleKarateSelectTextureColour(6);
    const VxSpriteFrame plateFrame{40, 40, 0, 0, 0, 0, 255, 255, 6, 0};
    const VxSprite sprite{380.0f, 40.0f, 0.0f, 1.0f, 1.0f, 0, list_, &plateFrame};
    struct Case {
        uint8_t flowState;
        int32_t selectState;
        bool behind;
    } const cases[] = {
        {kKarateStateSelectOne, kPomuSelectTakingInput, true},   {kKarateStateSelectOne, kPomuSelectClosing, false},
        {kKarateStateSelectTwo, kPomuSelectTakingInput, true},   {kKarateStateSelectTwo, kPomuSelectClosing, true},
        {kKarateStateSelectTwo, kPomuSelectChosen, false},       {kKarateStateModeMenu, kPomuSelectTakingInput, false},
        {kKarateStateCourseMenu, kPomuSelectTakingInput, false},
    };
    const int32_t saved = PomuSelectState;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.flowState) << "/" << c.selectState);
        Flow().action = c.flowState;
        PomuSelectState = c.selectState;
        ClearFrame();
        vxDrawSprite2D(0, &sprite, -20.0f, 0);
        Display3TaskList(flow_->child);
        const std::vector<uint8_t> f = Frame();
        EXPECT_TRUE(Shows(f, 400, 60, c.behind ? plate : Menu(0))) << std::hex << At(f, 400, 60);
        EXPECT_TRUE(Shows(f, 450, 60, Menu(0)));
    }
    PomuSelectState = saved;
}

TEST_F(KarateMenuDraw, TheTitleBannerWaitsThenUncoversItsLabelAndPictureFromTheirRightEnds) {
    struct Case {
        int32_t picture, labelOffset;
    } const cases[] = {{0, 81}, {1, 81}, {2, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        FreeAllTasks();
        flow_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "KarateMainExec");
        KarateMainTask = flow_;
        ASSERT_NE(CreateKarateTitleBanner(flow_, c.picture, c.labelOffset), nullptr);
        const int label = 402 + c.labelOffset;  // frame 5: 104 wide
        const int pictureEnd = 402 + KarateSprites[6 + c.picture].width;
        const std::vector<float> xs = BannerIn(384.0f, 316.0f, 13.0f, 5.0f, 10, 80);
        bool sawLabelOnly = false, sawPicture = false, sawBandOnly = false;
        for (int n = 1; n <= 80; ++n) {
            EXPECT_EQ(Step(), n <= 10 || xs[n - 2] > 384.0f ? 1 : 0) << n;
            const int xi = int(xs[n - 1]);
            if (xi >= 630 || n <= 10) continue;
            const std::vector<uint8_t> f = Draw();
            SCOPED_TRACE(xi);
            EXPECT_TRUE(Shows(f, xi - 3, 100, Menu(4)));  // the band's left end
            // Past the left end (x + 4): the picture while x has not passed
            // its right end, else the label likewise, else the band.
            // (Kept off the band's tile edges, 8 apart from 384.)
            int p = xi + 6;
            while ((p - 384) % 8 < 2 || (p - 384) % 8 > 5) ++p;
            const bool labelShown = xi <= label + 104 && p >= label && p < label + 104;
            const bool pictureShown = xi <= label + 104 && xi <= pictureEnd && p >= 402 && p < pictureEnd;
            const uint32_t want = pictureShown ? Menu(6 + c.picture) : labelShown ? Menu(5) : Menu(3);
            EXPECT_TRUE(Shows(f, p, 93, want)) << std::hex << At(f, p, 93);
            (pictureShown ? sawPicture : labelShown ? sawLabelOnly : sawBandOnly) = true;
        }
        EXPECT_TRUE(sawLabelOnly && sawPicture && sawBandOnly);
        const std::vector<uint8_t> f = Draw();
        EXPECT_TRUE(Shows(f, 372, 70, Menu(4)));
        EXPECT_TRUE(Shows(f, 440, 93, Menu(6 + c.picture)));
        EXPECT_TRUE(Shows(f, label + 60, 93, Menu(5)));
        EXPECT_TRUE(Shows(f, 620, 100, Menu(3)));
        EXPECT_TRUE(Shows(f, 620, 78, Menu(3)));
        EXPECT_TRUE(Black(f, 620, 114));
        // Any request sends it out.
        EXPECT_EQ(Step(kKarateSceneBackToMode), 0);
        EXPECT_EQ(Step(), 1);
        int frames = 0;
        while (Children() > 0 && frames < 100) {
            Step();
            ++frames;
        }
        EXPECT_EQ(Children(), 0);
    }
}

TEST_F(KarateMenuDraw, TheBackdropDimsTheScreenTo72AndFadesOutEitherWay) {
    // Over white a black of alpha a leaves 255 - a.
    auto level = [&](int y) { return int(At(Draw(0xFFFFFFFFu), 320, y) & 0xFFu); };
    for (bool sent : {true, false}) {
        SCOPED_TRACE(sent);
        FreeAllTasks();
        flow_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "KarateMainExec");
        KarateMainTask = flow_;
        Task* backdrop = CreateKarateBackdrop(flow_);
        ASSERT_NE(backdrop, nullptr);
        work_.backdropTask = backdrop;
        for (int a : {15, 30, 45, 60, 72}) {
            EXPECT_EQ(Step(), 1);
            EXPECT_NEAR(level(100), 255 - a, 2) << a;
            EXPECT_NEAR(level(450), 255 - a, 2) << a;
        }
        EXPECT_EQ(Step(), 0);
        EXPECT_NEAR(level(300), 183, 2);
        if (sent) {
            KarateBackdropFadeOut(backdrop);
        } else {
            Step(kKarateSceneCourseConfirmed);
            for (int n = 0; n < 60; ++n) EXPECT_EQ(Step(), 0);
            EXPECT_NEAR(level(100), 183, 2);
        }
        for (int a : {57, 42, 27, 12}) {
            EXPECT_EQ(Step(), 1);
            EXPECT_NEAR(level(100), 255 - a, 2) << a;
        }
        Step();
        Step();
        EXPECT_EQ(Children(), 0);
        EXPECT_EQ(work_.backdropTask, nullptr);
        EXPECT_EQ(level(100), 255);
    }
}

TEST_F(KarateMenuDraw, TheBackPanelFadesInPulsesOnTheButtonRowAndFadesOutOnARequest) {
    ASSERT_NE(CreateKarateBackPanel(flow_), nullptr);
    // Row 1 of the panel rows: caps 21 and 23, middle 22 at 108 + 12, label
    // frame 20 at (124, 380).
    for (int n = 1; n <= 20; ++n) EXPECT_EQ(Step(), 1) << n;
    EXPECT_EQ(Step(), 0);
    std::vector<uint8_t> f = Draw();
    EXPECT_TRUE(Shows(f, 168, 376, AtFactor(Menu(22), 0.7f))) << std::hex << At(f, 168, 376);
    EXPECT_TRUE(Shows(f, 140, 390, Menu(20)));
    EXPECT_TRUE(Black(f, 105, 390));
    // On the select menu's button row it is lit and pulses (1 to 1.04 wide).
    Flow().flags = kKarateSelectOnButtons;
    Step();
    f = Draw();
    EXPECT_TRUE(Shows(f, 168, 376, Menu(22)));
    bool grew = false;
    for (int n = 0; n < 40; ++n) {
        Step();
        if (!Black(Draw(), 106, 390)) grew = true;
    }
    EXPECT_TRUE(grew);
    // Any request fades it out in 20 frames.
    Flow().flags = 0;
    Step(kKarateSceneCourseConfirmed);
    Steps(10);
    f = Draw();
    EXPECT_TRUE(Shows(f, 168, 376, AtFactor(Menu(22), 0.7f * 0.45f), 8)) << std::hex << At(f, 168, 376);
    Steps(12);
    EXPECT_EQ(Children(), 0);
}

}  // namespace

// ---- The message bar ----

class KarateMessageBarTest : public KarateMenuDraw {
protected:
    void SetUp() override {
        KarateMenuDraw::SetUp();
        if (HasFatalFailure()) return;
        // Strings 7 to 32 of the message file, each its own width; 24 to 29
        // between 400 and 500 pixels, so two of them fit a line and three
        // do not.
        texts_.assign(33, "");
        for (int i = 7; i <= 32; ++i) texts_[i] = "Line " + std::to_string(i) + std::string(size_t(i % 5), 'x');
        std::string wide = "W";
        for (uint16_t w = 0, h = 0; MeasureWidth(wide) <= 400; wide += "W") (void)w, (void)h;
        for (int i = 24; i <= 29; ++i) texts_[i] = wide + char('a' + i - 24);
        image_ = fixture::GardenMessageImage(texts_);
        AL_SetMessageTable(image_.data(), image_.size());
        slots_ = FontSlotsInUse();
    }
    void TearDown() override {
        AL_SetMessageTable(nullptr, 0);
        KarateMenuDraw::TearDown();
    }
    static int MeasureWidth(const std::string& text) {
        uint16_t w = 0, h = 0;
        MeasureText(text.c_str(), nullptr, TextLanguage, &w, &h);
        return w;
    }
    int Joined(std::initializer_list<int> strings) const {
        std::string s;
        for (int i : strings) s += texts_[size_t(i)];
        return MeasureWidth(s);
    }
    KarateMessageBarWork* Bar() { return KarateMessageBar(); }
    // The bar made and faded in: 30 frames' wait, then 7 a frame to 255.
    void StartBar() {
        ASSERT_NE(CreateKarateMessageBar(flow_), nullptr);
        EXPECT_EQ(work_.messageBar, flow_->child);
        Steps(67);
        ASSERT_NE(Bar(), nullptr);
        ASSERT_EQ(Bar()->barAlpha, 255);
    }
    // The pieces' widths in the order of their offsets.
    std::vector<int> PieceWidths() {
        std::vector<std::pair<int, int>> pieces;
        for (const KarateMessagePiece& p : Bar()->pieces)
            if (p.text != nullptr) pieces.push_back({p.x, p.width});
        std::sort(pieces.begin(), pieces.end());
        std::vector<int> out;
        for (const auto& p : pieces) out.push_back(p.second);
        return out;
    }
    std::vector<std::string> texts_;
    std::vector<uint8_t> image_;
    int32_t slots_ = 0;
};

TEST(KarateMessageChains, EachMessageFollowsItsChainOfStrings) {
    struct Case {
        int32_t message;
        std::vector<int8_t> strings;
    } const cases[] = {
        {0, {7}},
        {1, {8, 9}},
        {2, {9}},
        {3, {10}},
        {4, {11, 12}},
        {5, {12}},
        {6, {13}},
        {7, {24, 25, 26, 27, 28}},
        {11, {28}},
        {12, {19, 20, 21, 22}},
        {13, {20, 21, 22}},
        {15, {22}},
        {16, {23}},
        {17, {17}},
        {20, {20}},
        {21, {24, 25, 26, 27, 28, 29}},
        {22, {25, 26, 27, 28, 29}},
        {26, {29}},
        {27, {30, 31, 32}},
        {28, {31, 32}},
        {29, {32}},
        {30, {}},
        {-1, {}},
        {32, {}},
    };
    for (const Case& c : cases) {
        int8_t out[32] = {};
        const int32_t n = KarateMessageStrings(c.message, out, 32);
        EXPECT_EQ(std::vector<int8_t>(out, out + n), c.strings) << c.message;
    }
}

TEST_F(KarateMessageBarTest, TheBarFadesInAfterThirtyFramesAndScrollsItsMessageInAfterItsPause) {
    ASSERT_NE(CreateKarateMessageBar(flow_), nullptr);
    EXPECT_EQ(CreateKarateMessageBar(flow_), nullptr);  // one at a time
    // Over white the bar leaves 255 - alpha.
    for (int n = 1; n <= 67; ++n) {
        Step();
        const int alpha = n <= 30 ? 0 : n - 30 >= 37 ? 255 : 7 * (n - 30);
        if (n % 6 == 0 || n >= 65) EXPECT_NEAR(int(At(Draw(0xFFFFFFFFu), 100, 430) & 0xFF), 255 - alpha, 2) << n;
    }
    KarateShowMessage(0);  // idle: as KarateSetMessage(0)
    Step();                // the idle bar sees it
    Step();                // and takes it
    ASSERT_EQ(PieceWidths().size(), 1u);
    const int w = Joined({7});
    EXPECT_EQ(PieceWidths()[0], w);
    EXPECT_EQ(Bar()->pieces[0].x, 670);
    for (int n = 0; n < 10; ++n) {
        EXPECT_FLOAT_EQ(Bar()->scrollX, 640.0f) << n;
        Step();
    }
    // Then 2.5 pixels a frame: after 120 frames the first piece starts at 370.
    for (int n = 0; n < 120; ++n) Step();
    EXPECT_FLOAT_EQ(Bar()->scrollX, 640.0f - 300.0f);
    const std::vector<uint8_t> f = Draw();
    int lit = 0, before = 0;
    for (int y = 419; y < 445; ++y) {
        for (int x = 370; x < 370 + w * 7 / 10; ++x)
            if ((Pixel(f, x, y) & 0xFFu) > 200) ++lit;
        for (int x = 300; x < 368; ++x)
            if ((Pixel(f, x, y) & 0xFFu) > 40) ++before;
    }
    EXPECT_GT(lit, 10);
    EXPECT_EQ(before, 0);
    EXPECT_EQ(Pixel(f, 100, 416) & 0xFFFFFFu, 0u);  // the bar's black
    EXPECT_EQ(Pixel(f, 100, 413) & 0xFFFFFFu, 0u);  // above it nothing (cleared black)
}

TEST_F(KarateMessageBarTest, PiecesFollowAtTheMeasuredWidthLessTheLanguagesOverlap) {
    struct Case {
        int8_t language;
        int overlap;
        float lead;
    } const cases[] = {{0, 25, 900.0f}, {1, 60, 900.0f}, {2, 80, 900.0f}, {3, 60, 800.0f},
                       {4, 60, 900.0f}, {5, 75, 900.0f}, {6, 50, 900.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.language));
        FreeAllTasks();
        flow_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "KarateMainExec");
        KarateMainTask = flow_;
        work_.messageBar = nullptr;
        TextLanguage = c.language;
        StartBar();
        KarateSetMessage(21);  // two strings of 24 to 29 fit a line
        Steps(2);
        // The strings joined while the line stays within 1,024 pixels.
        std::string line;
        for (int i = 24; i <= 29 && MeasureWidth(line + texts_[size_t(i)]) <= 1024; ++i) line += texts_[size_t(i)];
        const int w = MeasureWidth(line);
        ASSERT_LT(w, Joined({24, 25, 26, 27, 28, 29}));
        ASSERT_EQ(PieceWidths(), std::vector<int>{w});
        // The next piece comes once the first's right end is left of the
        // lead: 670 + w - 2.5 n < lead.
        int n = 0;
        while (PieceWidths().size() < 2 && n < 400) {
            Step();
            ++n;
        }
        const float right = 670.0f + float(w) - 2.5f * float(n - 10);
        EXPECT_LT(right, c.lead);
        EXPECT_GE(right + 2.5f, c.lead);
        int second = 0;
        for (const KarateMessagePiece& p : Bar()->pieces)
            if (p.text != nullptr && p.x != 670) second = p.x;
        EXPECT_EQ(second, 670 + w - c.overlap);
    }
}

TEST_F(KarateMessageBarTest, QueuedMessagesFollowInTurnAndTheLastRepeats) {
    StartBar();
    KarateSetMessage(3);
    for (int i = 0; i < 6; ++i) KarateShowMessage(1);  // four held at most
    EXPECT_EQ(Bar()->count, 4);
    KarateShowMessage(5);  // ignored
    EXPECT_EQ(Bar()->queue[3], 1);
    Steps(2);
    // Message 3, then message 1 (8 and 9 joined); the following pieces
    // repeat the last queued message.
    const int three = Joined({10}), one = Joined({8, 9});
    std::vector<int> seen;
    for (int n = 0; n < 1500 && seen.size() < 6; ++n) {
        for (const KarateMessagePiece& p : Bar()->pieces)
            if (p.text != nullptr && (seen.size() < 1 || p.x > int(Bar()->nextX) - 2000) &&
                std::find(seen.begin(), seen.end(), p.x * 10000 + p.width) == seen.end())
                seen.push_back(p.x * 10000 + p.width);
        Step();
    }
    ASSERT_GE(seen.size(), 4u);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen[0] % 10000, three);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i] % 10000, one) << i;
}

TEST_F(KarateMessageBarTest, ARestartFadesTheTextOutBy20BeforeTheNewMessage) {
    StartBar();
    KarateSetMessage(0);
    Steps(40);
    KarateSetMessage(4);
    Step();  // seen
    for (int a = 235; a > 0; a -= 20) {
        Step();
        EXPECT_EQ(Bar()->textAlpha, a);
        EXPECT_EQ(Bar()->state, kKarateBarRestart);
    }
    Step();  // 255 - 13 x 20 < 0: the old text goes
    Step();  // the new message is built
    EXPECT_EQ(PieceWidths().at(0), Joined({11, 12}));
    EXPECT_EQ(Bar()->textAlpha, 255);
    // An empty message empties the bar back to idle.
    KarateSetMessage(-1);
    Steps(20);
    EXPECT_EQ(Bar()->state, kKarateBarIdle);
    EXPECT_EQ(Bar()->current, -1);
    EXPECT_TRUE(PieceWidths().empty());
}

TEST_F(KarateMessageBarTest, TheBarHoldsTheFlowOnlyFromItsPrepareStateAndEndsAfterTheCourse) {
    StartBar();
    KarateSetMessage(27);
    Steps(15);
    Flow().action = kKarateStateConfirm;
    EXPECT_EQ(Step(), 0);
    Flow().action = kKarateStatePrepare;
    EXPECT_EQ(Step(), 1);
    Flow().action = kKarateStateConfirm;
    // The confirm state's wait: finished once the message's first piece has
    // scrolled left of -140: 670 - 2.5 n + w < -140.
    const int w = Joined({30, 31, 32});
    for (int n = 0; KarateMessageBarFinished() == 0 && n < 2000; ++n) {
        EXPECT_GE(670.0f + Bar()->scrollX - 640.0f + float(w), -140.0f);
        Step();
    }
    EXPECT_LT(670.0f + Bar()->scrollX - 640.0f + float(w), -140.0f);
    EXPECT_GE(670.0f + Bar()->scrollX + 2.5f - 640.0f + float(w), -140.0f);
    KarateSetMessage(27);
    EXPECT_EQ(KarateMessageBarFinished(), 0);
    // The course confirmed: text and bar fade (8 a frame) and the bar ends
    // below 8, giving back its text objects.
    Flow().action = kKarateStatePrepare;
    EXPECT_EQ(Step(kKarateSceneCourseConfirmed), 1);
    EXPECT_EQ(Bar()->barAlpha, 247);
    int frames = 1;
    while (work_.messageBar != nullptr && frames < 100) {
        Step();
        ++frames;
    }
    EXPECT_EQ(frames, 32);  // 255 - 8 x 31 < 8 on the 31st frame, freed on the next
    EXPECT_EQ(KarateMessageBar(), nullptr);
    EXPECT_EQ(AL_MessageWindowFree, 1);
    EXPECT_EQ(FontSlotsInUse(), slots_);
    EXPECT_EQ(KarateMessageBarFinished(), 1);  // none: nothing to wait for
    KarateShowMessage(2);                      // nothing without a bar
}
