// The karate bout display drawn off-screen over the fixture builder's karate
// text archive (every sprite frame in a colour of its own): the top panel,
// the clock medallion and its digits blinking in the last five seconds, the
// bout clock's count and time up, the name plates, the progress markers, the
// health and spirit gauges and the bottom strip, and the signs with their
// timings; the opponent-number sign in both text languages' archives.
#include "src/pomu/stg_karate/karate_display.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "src/kernel/main_gc.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_work.h"
#include "tests/support/garden_menu_textures.h"
#include "tests/support/karate_hud_scene.h"
#include "tools/fixture/sample_garden_menus.h"

namespace {

using karatetest::Digit;
using karatetest::Hud;

class KarateDisplayDraw : public karatetest::KarateHudScene {
protected:
    void SetUp() override {
        KarateHudScene::SetUp();
        savedCounter_ = GlobalFrameCounter;
    }
    void TearDown() override {
        GlobalFrameCounter = savedCounter_;
        KarateHudScene::TearDown();
    }
    bool Shows(const std::vector<uint8_t>& f, int x, int y, uint32_t want, int tolerance = 6) const {
        return screentest::NearColor(At(f, x, y), want, tolerance);
    }
    bool Black(const std::vector<uint8_t>& f, int x, int y) const { return (Pixel(f, x, y) & 0x00FFFFFFu) == 0; }
    // Steps until the flow's children are gone; the frames it took (limit+1
    // when they stay).
    int UntilGone(int limit) {
        for (int n = 1; n <= limit; ++n) {
            Step();
            if (Children() == 0) return n;
        }
        return limit + 1;
    }
    uint32_t savedCounter_ = 0;
};

class KarateDisplayJapanese : public KarateDisplayDraw {
protected:
    int32_t Language() const override { return 0; }
};

TEST_F(KarateDisplayDraw, ThePanelAndTheMedallionLieAtTheirPlacesAndEndWithTheWhiteFade) {
    ASSERT_NE(CreateKarateHudPanel(flow_), nullptr);
    ASSERT_NE(CreateKarateClockDisplay(flow_), nullptr);
    work_.secondsLeft = 47;
    Step();
    const std::vector<uint8_t> f = Draw();
    // Frames 1 to 6 from x 12, 24, 268, 320, 372 and 616 at y 24, 0.9 high
    // (93.6 pixels); 1 to 3 show the texels of 6 to 4.
    struct Probe {
        int x, y, frame;
    } const probes[] = {{18, 70, 1},  {146, 70, 2}, {146, 115, 2}, {272, 100, 3},
                        {494, 70, 5}, {622, 70, 6}, {200, 30, 2},  {270, 26, 3}};
    for (const Probe& p : probes) EXPECT_TRUE(Shows(f, p.x, p.y, Hud(p.frame))) << p.x << "," << p.y;
    EXPECT_TRUE(Black(f, 146, 120));  // 104 x 0.9 high: to 117.6
    EXPECT_TRUE(Black(f, 8, 70));
    EXPECT_TRUE(Black(f, 632, 70));
    // The medallion (frame 0) at (276, 29), 88 x 88, over the panel; the
    // digits at (296, 65) and (317, 65).
    EXPECT_TRUE(Shows(f, 282, 40, Hud(0)));
    EXPECT_TRUE(Shows(f, 358, 110, Hud(0)));
    EXPECT_TRUE(Shows(f, 310, 85, Digit(4)));
    EXPECT_TRUE(Shows(f, 331, 85, Digit(7)));
    EXPECT_TRUE(Shows(f, 368, 70, Hud(4)));
    // The white fade ends both.
    Step(kKarateSceneFadedOut);
    EXPECT_LE(UntilGone(2), 2);
}

TEST_F(KarateDisplayDraw, AListWithoutTheDisplaysTexturesDrawsNoneOfItsFrames) {
    ASSERT_NE(CreateKarateHudPanel(flow_), nullptr);
    ASSERT_NE(CreateKarateStartSign(flow_), nullptr);
    ASSERT_NE(CreateKarateSideBanner(flow_), nullptr);
    Steps(80);
    // Only the menus' two textures: the panel (texture 4) and the start sign
    // (texture 2) leave the screen as it was, the banner (0 and 1) draws.
    VxTexlist two = *list_;
    two.count = 2;
    KarateTextListInUse = &two;
    const std::vector<uint8_t> f = Draw();
    KarateTextListInUse = list_;
    EXPECT_TRUE(Black(f, 146, 100));
    EXPECT_TRUE(Black(f, 320, 240));
    EXPECT_TRUE(Black(f, 622, 100));
    EXPECT_TRUE(Shows(f, 400, 60, karatetest::Menu(0)));
}

TEST_F(KarateDisplayDraw, TheDigitsBlinkInTheLastFiveSecondsOfARunningBout) {
    ASSERT_NE(CreateKarateClockDisplay(flow_), nullptr);
    struct Case {
        uint16_t seconds;
        uint8_t phase;
        bool blinks;
    } const cases[] = {{5, kKarateBoutRunning, true},   {1, kKarateBoutRunning, true},
                       {0, kKarateBoutRunning, true},   {6, kKarateBoutRunning, false},
                       {59, kKarateBoutRunning, false}, {3, kKarateBoutKnockOut, false},
                       {2, kKarateBoutTimeUp, false},   {4, 0, false}};
    for (const Case& c : cases) {
        work_.secondsLeft = c.seconds;
        work_.boutPhase = c.phase;
        Step();
        for (uint32_t counter : {0u, 9u, 10u, 19u, 20u, 29u, 35u, 1001u}) {
            SCOPED_TRACE(testing::Message() << c.seconds << " phase " << int(c.phase) << " counter " << counter);
            GlobalFrameCounter = counter;
            const std::vector<uint8_t> f = Draw();
            const bool hidden = c.blinks && counter % 20 < 10;
            // The units digit's cell at (317, 65) shows the medallion while
            // the digits are left out.
            EXPECT_TRUE(Shows(f, 331, 85, hidden ? Hud(0) : Digit(c.seconds % 10))) << std::hex << At(f, 331, 85);
            EXPECT_TRUE(Shows(f, 310, 85, hidden ? Hud(0) : Digit(c.seconds / 10 % 10)));
        }
    }
}

TEST_F(KarateDisplayDraw, TheClockCountsFromTheBoutsStartAndCallsTimeUpOnlyWhileTheBoutRuns) {
    Task* clock = CreateKarateClock(flow_);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(work_.secondsLeft, 90);
    Steps(100);  // nothing before the bout starts
    EXPECT_EQ(work_.secondsLeft, 90);
    Step(kKarateSceneBoutStarts);
    work_.boutPhase = kKarateBoutRunning;
    for (int n = 1; n <= 5400; ++n) {
        const uint8_t busy = Step();
        if (n % 60 == 0) EXPECT_EQ(work_.secondsLeft, 90 - n / 60) << n;
        if (n < 5400) ASSERT_EQ(busy, 0) << n;
        else EXPECT_EQ(busy, kKarateBusyTimeUp);
    }
    EXPECT_EQ(work_.secondsLeft, 0);
    // Stopped: no second time up, and the white fade does not end it.
    Steps(200);
    EXPECT_EQ(Step(kKarateSceneFadedOut), 0);
    Steps(3);
    EXPECT_EQ(Children(), 1);

    // A knock-out stops it at the seconds left.
    FreeAllTasks();
    flow_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "KarateMainExec");
    KarateMainTask = flow_;
    ASSERT_NE(CreateKarateClock(flow_), nullptr);
    Step();
    Step(kKarateSceneBoutStarts);
    Steps(60 * 30 + 10);
    EXPECT_EQ(work_.secondsLeft, 60);
    work_.boutPhase = kKarateBoutKnockOut;
    for (int n = 0; n < 6000; ++n) ASSERT_EQ(Step(), 0);
    EXPECT_EQ(work_.secondsLeft, 60);
}

// A creature task whose record holds a name (the plate reads PomuDataOf).
struct PlateCreature {
    explicit PlateCreature(const uint8_t (&name)[8]) {
        std::memset(&work, 0, sizeof work);
        std::memcpy(data.name, name, 8);
        work.data = &data;
        task = CreateTask(2, EmptyFunction, "pomu");
        task->objectWork = reinterpret_cast<ObjectWork*>(&work);
    }
    ~PlateCreature() {
        task->objectWork = nullptr;
        FreeTask(task);
    }
    PomuData data{};
    PomuWork work;
    Task* task = nullptr;
};

TEST_F(KarateDisplayDraw, NamePlatesDrawTheFirstSevenCodesAtTheirSidesAndNoNameMakesNoPlate) {
    menutest::MenuTextures glyphs;
    // Codes 33 to 40 are glyphs 32 to 39, cells of 19.2 advancing 18.2.
    const uint8_t eight[8] = {33, 34, 35, 36, 37, 38, 39, 40};
    const uint8_t three[8] = {41, 42, 43, 0, 50, 50, 50, 50};
    const uint8_t none[8] = {0, 33, 34, 0, 0, 0, 0, 0};
    auto left = std::make_unique<PlateCreature>(eight);
    auto right = std::make_unique<PlateCreature>(three);
    auto nameless = std::make_unique<PlateCreature>(none);
    ASSERT_NE(CreateKarateNamePlate(flow_, left->task, 0), nullptr);
    ASSERT_NE(CreateKarateNamePlate(flow_, right->task, 1), nullptr);
    EXPECT_EQ(CreateKarateNamePlate(flow_, nameless->task, 0), nullptr);
    EXPECT_EQ(CreateKarateNamePlate(flow_, nullptr, 1), nullptr);
    EXPECT_EQ(CreateKarateNamePlate(nullptr, left->task, 0), nullptr);
    EXPECT_EQ(Children(), 2);
    // The record may change or go: the plate keeps the name it was made with.
    left->data.name[0] = 0;
    Step();
    const std::vector<uint8_t> f = Draw();
    for (int j = 0; j < 7; ++j) {
        const int x = int(33.0f + 18.2f * float(j) + 9.0f);
        EXPECT_TRUE(menutest::Near(At(f, x, 70), fixture::MenuGlyphColour(32 + j)))
            << j << std::hex << " " << At(f, x, 70);
    }
    EXPECT_TRUE(Black(f, int(33.0f + 18.2f * 7.0f + 9.0f), 70));  // no eighth
    // The right plate ends at 608: three cells from 608 - 54.6.
    for (int j = 0; j < 3; ++j) {
        const int x = int(608.0f - 18.2f * 3.0f + 18.2f * float(j) + 9.0f);
        EXPECT_TRUE(menutest::Near(At(f, x, 70), fixture::MenuGlyphColour(40 + j))) << j;
    }
    EXPECT_TRUE(Black(f, 612, 70));
    EXPECT_TRUE(Black(f, 540, 70));
    Step(kKarateSceneFadedOut);
    EXPECT_LE(UntilGone(2), 2);
}

TEST_F(KarateDisplayDraw, ProgressMarkersShowTheOpponentsBeaten) {
    ASSERT_NE(CreateKarateProgressMarkers(flow_), nullptr);
    for (int8_t beaten : {0, 1, 4, 5}) {
        work_.fightIndex = beaten;
        Step();
        const std::vector<uint8_t> f = Draw();
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(Shows(f, 43 + 28 * i, 95, Hud(i < beaten ? 20 : 19))) << int(beaten) << " marker " << i;
        EXPECT_TRUE(Black(f, 57, 95));   // between the first two
        EXPECT_TRUE(Black(f, 43, 109));  // below them
    }
}

TEST_F(KarateDisplayDraw, HealthGaugesFillTowardTheCentreFromFullAtCreation) {
    float health[2] = {1600.0f, 800.0f};
    ASSERT_NE(CreateKarateHealthGauge(flow_, 0, &health[0]), nullptr);
    ASSERT_NE(CreateKarateHealthGauge(flow_, 1, &health[1]), nullptr);
    const uint32_t back = fixture::kSampleKarateGaugeBackColour, fill = fixture::kSampleKarateGaugeFillColour;
    // The first frame shows the value at creation, whatever it is by then.
    health[0] = 400.0f;
    Step();
    std::vector<uint8_t> f = Draw();
    EXPECT_TRUE(Shows(f, 64, 49, fill));
    EXPECT_TRUE(Shows(f, 576, 49, fill));
    struct Case {
        float left, right;
    } const cases[] = {{400.0f, 800.0f}, {1200.0f, 200.0f}, {0.0f, 400.0f}, {-50.0f, 1000.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "/" << c.right);
        health[0] = c.left;
        health[1] = c.right;
        Step();
        f = Draw();
        // Side 0 from 261 toward 36: filled down to 261 - 225 q; side 1 from
        // 379 to 379 + 225 q (q at most 1, at least 0).
        auto q = [](float v, float full) { return v <= 0.0f ? 0.0f : v >= full ? 1.0f : v / full; };
        const float edge0 = 261.0f - 225.0f * q(c.left, 1600.0f), edge1 = 379.0f + 225.0f * q(c.right, 800.0f);
        // (Probes keep clear of the ends of the frame's stretched middle,
        // where its picture meets the caps'.)
        for (int x = 60; x <= 236; x += 16) {
            if (std::abs(float(x) - edge0) < 3.0f) continue;
            EXPECT_TRUE(Shows(f, x, 49, float(x) > edge0 ? fill : back)) << x << std::hex << " " << At(f, x, 49);
        }
        for (int x = 404; x <= 580; x += 16) {
            if (std::abs(float(x) - edge1) < 3.0f) continue;
            EXPECT_TRUE(Shows(f, x, 49, float(x) < edge1 ? fill : back)) << x;
        }
        // The frames: 7, 8 and 9 at 25, 41 and 256 (368, 384 and 599), y 36.
        EXPECT_TRUE(Shows(f, 30, 49, Hud(7)));
        EXPECT_TRUE(Shows(f, 150, 38, Hud(8)));
        EXPECT_TRUE(Shows(f, 150, 58, Hud(8)));
        EXPECT_TRUE(Shows(f, 266, 49, Hud(9)));
        EXPECT_TRUE(Shows(f, 373, 49, Hud(7)));
        EXPECT_TRUE(Shows(f, 500, 38, Hud(8)));
        EXPECT_TRUE(Shows(f, 610, 49, Hud(9)));
        EXPECT_TRUE(Black(f, 320, 49));
    }
}

TEST_F(KarateDisplayDraw, SpiritGaugesFillFromTheCentreAndTheRightOneDrawsTheBottomStrip) {
    float spirit[2] = {250.0f, 1000.0f};
    ASSERT_NE(CreateKarateSpiritGauge(flow_, 0, &spirit[0]), nullptr);
    ASSERT_NE(CreateKarateSpiritGauge(flow_, 1, &spirit[1]), nullptr);
    const uint32_t fill = fixture::kSampleKarateGaugeFillColour;
    Steps(2);
    spirit[1] = 600.0f;
    Step();
    const std::vector<uint8_t> f = Draw();
    // Side 0 from 267 to 266 - 238 x 0.25 = 206.5; side 1 from 373 to 375 +
    // 238 x 0.6 = 517.8; frame 17 beyond.
    EXPECT_TRUE(Shows(f, 262, 422, fill));
    EXPECT_TRUE(Shows(f, 210, 422, fill));
    EXPECT_TRUE(Shows(f, 200, 422, Hud(17)));
    EXPECT_TRUE(Shows(f, 70, 422, Hud(17)));
    EXPECT_TRUE(Shows(f, 378, 422, fill));
    EXPECT_TRUE(Shows(f, 514, 422, fill));
    EXPECT_TRUE(Shows(f, 522, 422, Hud(17)));
    EXPECT_TRUE(Shows(f, 566, 422, Hud(17)));
    // The bottom strip at y 410: 10 at 20, 11 from 29, 12 at 267, 13 at 288
    // under the label 18 at (284, 409), 14 at 352, 15 from 373, 16 at 611.
    struct Probe {
        int x, y, frame;
    } const probes[] = {{24, 420, 10},  {35, 411, 11},  {260, 432, 11}, {277, 420, 12}, {300, 433, 13},
                        {300, 420, 18}, {358, 420, 14}, {380, 411, 15}, {606, 432, 15}, {615, 420, 16}};
    for (const Probe& p : probes) EXPECT_TRUE(Shows(f, p.x, p.y, Hud(p.frame))) << p.x << "," << p.y;
    EXPECT_TRUE(Black(f, 24, 437));
}

TEST_F(KarateDisplayDraw, AGaugeOfAMissingFighterDrawsNothing) {
    ASSERT_NE(CreateKarateHealthGauge(flow_, 0, nullptr), nullptr);
    ASSERT_NE(CreateKarateSpiritGauge(flow_, 0, nullptr), nullptr);
    Steps(3);
    const std::vector<uint8_t> f = Draw();
    for (int x = 20; x < 280; x += 10) {
        EXPECT_TRUE(Black(f, x, 49)) << x;
        EXPECT_TRUE(Black(f, x, 422)) << x;
    }
}

TEST_F(KarateDisplayDraw, TheStartSignHoldsTwelveFramesThenGrowsAndFadesWithoutHoldingTheFlow) {
    ASSERT_NE(CreateKarateStartSign(flow_), nullptr);
    for (int n = 1; n <= 12; ++n) {
        EXPECT_EQ(Step(), 0);
        const std::vector<uint8_t> f = Draw();
        // Frame 28, 256 x 96 round its centre at (320, 240).
        EXPECT_TRUE(Shows(f, 195, 195, Hud(28))) << n;
        EXPECT_TRUE(Black(f, 189, 240)) << n;
    }
    Step();
    std::vector<uint8_t> f = Draw();
    // Scale 1.02: 2.56 pixels wider each side; alpha 0.95.
    EXPECT_TRUE(Shows(f, 191, 240, karatetest::AtFactor(Hud(28), 0.95f)));
    EXPECT_EQ(UntilGone(40), 20);
}

TEST_F(KarateDisplayDraw, TheEndSignsSettleHoldAndFade) {
    struct Case {
        int32_t frame;
        int x0, x1, x2;  // the first piece's left, the pieces' meeting, the second's right
    } const cases[] = {{kKarateEndKnockOut, 152, 408, 488}, {kKarateEndTimeUp, 224, 248, 416}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        FreeAllTasks();
        flow_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "KarateMainExec");
        KarateMainTask = flow_;
        ASSERT_NE(CreateKarateEndSign(flow_, c.frame), nullptr);
        EXPECT_TRUE(Black(Draw(), 320, 240));  // alpha 0
        Steps(10);                             // scale 1.2 down to 1, alpha up to 1
        const std::vector<uint8_t> f = Draw();
        EXPECT_TRUE(Shows(f, c.x0 + 3, 240, Hud(c.frame)));
        EXPECT_TRUE(Shows(f, c.x1 - 3, 240, Hud(c.frame)));
        EXPECT_TRUE(Shows(f, c.x1 + 3, 240, Hud(c.frame + 1)));
        EXPECT_TRUE(Shows(f, c.x2 - 3, 240, Hud(c.frame + 1)));
        EXPECT_TRUE(Black(f, c.x0 - 3, 240));
        EXPECT_TRUE(Black(f, c.x2 + 3, 240));
        EXPECT_TRUE(Shows(f, c.x1, 203, Hud(c.frame + 1)) || Shows(f, c.x1, 203, Hud(c.frame)));
        EXPECT_TRUE(Black(f, c.x1, 197));
        // 61 frames held, then 10 fading: busy every frame it lives.
        for (int n = 1; n <= 61; ++n) EXPECT_EQ(Step(), 1) << n;
        EXPECT_TRUE(Shows(Draw(), c.x0 + 3, 240, Hud(c.frame)));
        int n = 0;
        while (Children() > 0 && n < 30) {
            Step();
            ++n;
        }
        EXPECT_EQ(n, 11);
    }
}

TEST_F(KarateDisplayDraw, ResultSignsStandUntilTheFadeOrTheCourseAndTheClearSignUntilTheEmblem) {
    ASSERT_NE(CreateKarateResultSign(flow_, kKarateSignWin, 160.0f, 150.0f, 1.0f), nullptr);
    ASSERT_NE(CreateKarateResultSign(flow_, kKarateSignLose, 480.0f, 150.0f, 0.9f), nullptr);
    EXPECT_EQ(Step(), 1);
    std::vector<uint8_t> f = Draw();
    // 41 and 42 are 152 x 80 round (76, 40): at 0.9, 68.4 pixels each side.
    EXPECT_TRUE(Shows(f, 87, 113, Hud(41)));
    EXPECT_TRUE(Black(f, 81, 150));
    EXPECT_TRUE(Shows(f, 480 - 66, 150, Hud(42)));
    EXPECT_TRUE(Black(f, 480 - 71, 150));
    Step(kKarateSceneEmblemShown);
    EXPECT_EQ(Children(), 2);
    Step(kKarateSceneCourseWon);
    EXPECT_LE(UntilGone(2), 2);
    // A draw stands at (320, 200) whatever place is given.
    ASSERT_NE(CreateKarateResultSign(flow_, kKarateSignDraw, 10.0f, 10.0f, 1.0f), nullptr);
    Step();
    f = Draw();
    EXPECT_TRUE(Shows(f, 195, 171, Hud(43)));
    EXPECT_TRUE(Shows(f, 445, 229, Hud(43)));
    EXPECT_TRUE(Black(f, 20, 20));
    Step(kKarateSceneFadedOut);
    EXPECT_LE(UntilGone(2), 2);
    // The clear sign opens by 0.05 across and 0.045 down a frame.
    ASSERT_NE(CreateKarateClearSign(flow_), nullptr);
    Steps(10);
    f = Draw();
    // At (0.5, 0.45): 64 pixels each side of 320, 14.4 up and down from 180.
    EXPECT_TRUE(Shows(f, 320 + 60, 180, Hud(44)));
    EXPECT_TRUE(Black(f, 320 + 68, 180));
    EXPECT_TRUE(Shows(f, 320, 180 - 12, Hud(44)));
    EXPECT_TRUE(Black(f, 320, 180 - 17));
    Steps(20);
    f = Draw();
    EXPECT_TRUE(Shows(f, 320 + 125, 180 + 29, Hud(44)));
    Step(kKarateSceneCourseWon);
    EXPECT_EQ(Children(), 1);
    Step(kKarateSceneEmblemShown);
    EXPECT_LE(UntilGone(2), 2);
}

// The opponent-number sign of each text language: its pieces and widths.
void ExpectRoundSign(karatetest::KarateHudScene* scene, int32_t language) {
    struct Case {
        int32_t number;
        std::vector<int32_t> frames;
        float width;
    };
    const std::vector<Case> cases =
        language == 0
            ? std::vector<Case>{{0, {21, 22, 25}, 304.0f}, {1, {21, 23, 25}, 304.0f}, {2, {21, 24, 25}, 304.0f},
                                {3, {26, 27}, 224.0f},     {4, {27}, 144.0f},         {5, {27}, 144.0f}}
            : std::vector<Case>{{0, {36, 33}, 264.0f}, {1, {36, 34}, 264.0f}, {2, {36, 35}, 264.0f},
                                {3, {39, 40}, 216.0f}, {4, {40}, 128.0f},     {5, {40}, 128.0f}};
    (void)scene;
    for (const Case& c : cases) {
        int32_t frames[3] = {};
        float width = 0.0f;
        const int32_t n = KarateRoundSignPieces(language, c.number, frames, &width);
        EXPECT_EQ(std::vector<int32_t>(frames, frames + n), c.frames) << c.number;
        EXPECT_FLOAT_EQ(width, c.width) << c.number;
    }
}

TEST_F(KarateDisplayDraw, TheOpponentSignsHalvesMeetAtTheCentreHoldAndFadeInAbout150Frames) {
    ExpectRoundSign(this, 1);
    ASSERT_NE(CreateKarateRoundSign(flow_, 3), nullptr);  // frames 39 and 40, 216 wide
    EXPECT_EQ(work_.busy, 1);
    // Upper halves (y 160 to 200) from the left, lower halves (200 to 240)
    // from the right, (108 + 320) / 20 = 21.4 pixels a frame.
    Step();
    for (int n = 1; n <= 10; ++n) EXPECT_EQ(Step(), 1);
    std::vector<uint8_t> f = Draw();
    const float left = -108.0f + 21.4f * 10.0f, right = 640.0f + 108.0f - 21.4f * 10.0f;
    EXPECT_TRUE(Shows(f, int(left - 108.0f + 5.0f), 180, Hud(39)));
    EXPECT_TRUE(Shows(f, int(left + 108.0f - 5.0f), 180, Hud(40)));
    EXPECT_TRUE(Black(f, int(left + 108.0f + 5.0f), 180));
    EXPECT_TRUE(Shows(f, int(right - 108.0f + 5.0f), 220, Hud(39)));
    EXPECT_TRUE(Black(f, int(right - 108.0f - 5.0f), 220));
    Steps(15);
    f = Draw();
    // Together at 320: 39 from 212 to 300, 40 from 300 to 428.
    for (int y : {165, 195, 205, 235}) {
        EXPECT_TRUE(Shows(f, 215, y, Hud(39))) << y;
        EXPECT_TRUE(Shows(f, 425, y, Hud(40))) << y;
    }
    EXPECT_TRUE(Black(f, 320, 155));
    EXPECT_TRUE(Black(f, 320, 244));
    const int gone = UntilGone(200);
    EXPECT_GE(gone + 26, 148);
    EXPECT_LE(gone + 26, 153);
}

TEST_F(KarateDisplayJapanese, TheOpponentSignOfLanguage0UsesItsOwnPieces) {
    ExpectRoundSign(this, 0);
    ASSERT_NE(CreateKarateRoundSign(flow_, 1), nullptr);  // frames 21, 23 and 25, 304 wide
    Steps(40);
    const std::vector<uint8_t> f = Draw();
    EXPECT_TRUE(Shows(f, 172, 180, Hud(21)));
    EXPECT_TRUE(Shows(f, 250, 220, Hud(23)));
    EXPECT_TRUE(Shows(f, 400, 180, Hud(25)));
    EXPECT_TRUE(Black(f, 164, 180));
    EXPECT_TRUE(Black(f, 476, 220));
}

}  // namespace
