// The sample tree's stage 10 as the user sees it: its demo ("demo:stg10",
// "demo10.bin", the hero) run as a whole program twice side by side: he runs
// along the dock onto the walkway into the missile's second handle (its
// technique), rides the missile up through the cloud layer, is thrown across
// to the far deck while the second track starts (said once) and runs on into
// the goal ring. The two exit reports agree and leave no block held; the
// probed frames show the warm sky over the dock during the countdown, the
// cloud layer's white round the climbing rider with the sky gone, and the far
// deck above 1300 without a sky. Stages 57 and 15 played by two heroes from
// the menus ("stage:57:2p", "stage:15:2p") for 600 frames: each starts its
// battle track (said once), and two runs agree.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage10.h"
#include "tools/fixture/sample_stage15.h"

namespace {

const int kStage10RunFrames = fixture::kStage10DemoFrames + 60;
// The probed steps: the countdown on the walkway; the climb above the sky's
// end (the cloud layer round the rider); on the far deck after the landing.
constexpr int kStage10CountdownStep = 300, kStage10CloudStep = 750, kStage10FarStep = 1500;
constexpr int kStage10Width = 853, kStage10Height = 480;
// The HUD's own white and blue (its digits, labels and icons) stay below
// this many pixels of a frame.
constexpr int kStage10HudPixels = 4000;

int Stage10Field(const std::string& report, const char* key) {
    const size_t at = report.find(key);
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + std::string(key).size());
}

// The sample sky's warm colour (0xE0A878), as drawn (unlit, fog off).
bool Stage10Sky(uint8_t r, uint8_t g, uint8_t b) {
    return std::abs(int(r) - 0xE0) < 12 && std::abs(int(g) - 0xA8) < 12 && std::abs(int(b) - 0x78) < 12;
}
// The cloud layer's additive white, saturated.
bool Stage10CloudWhite(uint8_t r, uint8_t g, uint8_t b) { return r >= 250 && g >= 250 && b >= 250; }
// The far deck's warm grey (140, 128, 104) as the stage's light shows it.
bool Stage10FarDeck(uint8_t r, uint8_t g, uint8_t b) {
    return r >= 80 && r <= 220 && int(r) > int(b) + 15 && int(g) > int(b) && !Stage10Sky(r, g, b);
}

class Stage10DemoTest : public demotest::TwinDemoTest {};

TEST_F(Stage10DemoTest, TheHeroRidesTheMissileAcrossAndReachesTheGoal) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg10", AfterLogos(kStage10RunFrames),
                                    {kStage10CountdownStep, kStage10CloudStep, kStage10FarStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage10RunFrames) + " blocks=0 ", 0), 0u) << report;
    // The grab's technique; the goal touched on the far deck, near the ring.
    EXPECT_EQ(Stage10Field(report, " techniques="), 1) << report;
    EXPECT_GT(Stage10Field(report, " ended="), 0) << report;
    float x = 0, y = 0, z = 0;
    const size_t goalAt = report.find(" at=");
    ASSERT_NE(goalAt, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + goalAt, " at=%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_NEAR(x, fixture::kStage10Goal[0], 60.0f) << report;
    EXPECT_NEAR(y, fixture::kStage10FarY, 1.0f) << report;
    EXPECT_NEAR(z, fixture::kStage10Goal[2], 30.0f) << report;
    // Carried up past the release height, never below the dock.
    float highest = 0, lowest = 0;
    ASSERT_EQ(std::sscanf(report.c_str() + report.find(" highest="), " highest=%f", &highest), 1) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + report.find(" lowest="), " lowest=%f", &lowest), 1) << report;
    EXPECT_GT(highest, 3330.0f) << report;
    EXPECT_GT(lowest, fixture::kStage10DockY - 1.0f) << report;

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string& err = errs[i];
        EXPECT_EQ(demotest::LinesStarting(err, "stg10 init: 1 Early tasks").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg10 free: 11 Own clean-up").size(), 1u) << err;
        // The first track at the start, the second once, after it.
        const std::string first = "sound: music \"" + std::string(fixture::kStage10FirstTrack) + "\" started";
        const std::string second = "sound: music \"" + std::string(fixture::kStage10SecondTrack) + "\" started";
        EXPECT_EQ(demotest::LinesStarting(err, first).size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, second).size(), 1u) << err;
        EXPECT_LT(err.find(first), err.find(second)) << err;
        // Every piece of the stage's data was there.
        EXPECT_EQ(err.find("stage 10: "), std::string::npos) << err;
    }

    const int w = kStage10Width, h = kStage10Height;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture countdown = TwinDemoTest::Frame(10, i, kStage10CountdownStep);
        const ProbePicture clouds = TwinDemoTest::Frame(10, i, kStage10CloudStep);
        const ProbePicture far = TwinDemoTest::Frame(10, i, kStage10FarStep);
        if (countdown.width == 0 || clouds.width == 0 || far.width == 0) continue;
        ASSERT_EQ(countdown.width, kStage10Width);
        // The countdown: the sky over the dock, no cloud.
        EXPECT_GT(countdown.Count(0, 0, w, h, Stage10Sky), 20000);
        EXPECT_LT(countdown.Count(0, 0, w, h, Stage10CloudWhite), kStage10HudPixels);
        // The climb: the cloud layer's white fills much of the frame; the sky
        // is gone.
        EXPECT_GT(clouds.Count(0, 0, w, h, Stage10CloudWhite), w * h / 4);
        EXPECT_EQ(clouds.Count(0, 0, w, h, Stage10Sky), 0);
        // The far deck: its ground in the lower half, no sky above 1300 and
        // no cloud.
        EXPECT_GT(far.Count(0, h / 2, w, h, Stage10FarDeck), w * h / 8);
        EXPECT_EQ(far.Count(0, 0, w, h, Stage10Sky), 0);
        EXPECT_LT(far.Count(0, 0, w, h, Stage10CloudWhite), kStage10HudPixels);
    }
}

// Two heroes from the menus on stages 57 and 15 for 600 frames: the stage
// is built, the start poses run and the battle track starts once; the two
// runs agree and leave no block held.
TEST_F(Stage10DemoTest, StagesFiftySevenAndFifteenPlayTwoHeroesFor600Frames) {
    struct Case {
        const char* frontend;
        const char* log;
        const char* track;
    } const cases[] = {
        {"stage:57:2p", "stg57", fixture::kStage57Music},
        {"stage:15:2p", "stg15", fixture::kStage15Music},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frontend);
        std::string reports[2], errs[2];
        ASSERT_NO_FATAL_FAILURE(RunBoth(c.frontend, AfterLogos(600), {}, reports, errs));
        EXPECT_EQ(reports[0], reports[1]);
        EXPECT_EQ(reports[0].rfind("window=0 frames=" + AfterLogos(600) + " blocks=0 ", 0), 0u) << reports[0];
        EXPECT_NE(reports[0].find(" player1="), std::string::npos) << reports[0];
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const std::string& err = errs[i];
            EXPECT_EQ(demotest::LinesStarting(err, std::string(c.log) + " init: 21 Extras").size(), 1u) << err;
            EXPECT_EQ(demotest::LinesStarting(err, std::string(c.log) + " free: 11 Own clean-up").size(), 1u) << err;
            EXPECT_EQ(demotest::LinesStarting(err, "sound: music \"" + std::string(c.track) + "\" started").size(), 1u)
                << err;
        }
    }
}

}  // namespace
