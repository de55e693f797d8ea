// The sample tree's stage 7 as the user sees it: its demo ("demo:stg07:c4",
// "demo07.bin", the digger) run as a whole program twice side by side: he
// stands wading on the deck under the highest water, runs over the level-2
// switch (the water falls to level 2), breaks the cart with a running blow
// (20 points) and runs on into the kiln's door, which the blow opens. The two exit reports agree
// and leave no block held; the probed frame shows the water surface with its
// hole round him, the statue's flames and the torch's flame, and the kiln's
// door shut, then swung open. The menus' "stage:7" starts the stage too. Runs the built program and the fixture
// builder (paths in KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage7.h"
#include "tools/fixture/sample_stage7_objects.h"

namespace {

// The demo's input, then a little more.
const int kStage7RunFrames = fixture::kStage7DemoFrames + 60;
// The probed steps: standing on the deck, the water round his knees; walking
// up to the kiln, its door still shut; standing before it at the end, the
// door swung open.
constexpr int kStage7WadingStep = 60, kStage7ShutStep = 165, kStage7OpenStep = 400;
// The cart's score when it breaks.
constexpr int kStage7CartScore = 20;

class Stage7DemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(7, run, step); }
};

TEST_F(Stage7DemoTest, TheDiggerLowersTheWaterBreaksTheCartAndOpensTheKiln) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg07:c4", AfterLogos(kStage7RunFrames),
                                    {kStage7WadingStep, kStage7ShutStep, kStage7OpenStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage7RunFrames) + " blocks=0 ", 0), 0u) << report;

    // The cart: 20 points, once; no rings on his way.
    const size_t scoreAt = report.find(" score=");
    ASSERT_NE(scoreAt, std::string::npos) << report;
    EXPECT_EQ(std::atoi(report.c_str() + scoreAt + 7), kStage7CartScore) << report;
    const size_t ringsAt = report.find(" rings=");
    ASSERT_NE(ringsAt, std::string::npos) << report;
    EXPECT_EQ(std::atoi(report.c_str() + ringsAt + 7), 0) << report;

    // He ends on the deck against the kiln's door: past where the cart
    // stood, short of the door's face.
    float x = 0, y = 0, z = 0;
    const size_t at = report.find(" player0=");
    ASSERT_NE(at, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + at, " player0=%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_GT(x, fixture::kStage7CartX + 20.0f) << report;
    EXPECT_LT(x, fixture::kStage7KilnDoorX) << report;
    EXPECT_NEAR(y, fixture::kStage7DeckY, 0.5f) << report;

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The level-2 switch (channel 3) pressed once; the water falls to
        // level 2 and stays there.
        EXPECT_EQ(demotest::LinesStarting(errs[i], "switch: channel 3 on").size(), 1u) << errs[i];
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg07: water level 2").size(), 1u) << errs[i];
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg07: water level ").size(), 1u) << errs[i];
        // The stage's module ran its steps (said once each).
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg07 init: 1 Land").size(), 1u) << errs[i];
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg07 free: 10 Stage motions").size(), 1u) << errs[i];
    }

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture wading = Frame(i, kStage7WadingStep);
        if (wading.width == 0) continue;
        ASSERT_EQ(wading.width, 853);
        ASSERT_EQ(wading.height, 480);
        // The water: dark blue over most of the picture below the horizon.
        EXPECT_GT(
            wading.Count(0, 120, 853, 480, [](uint8_t r, uint8_t g, uint8_t b) { return b > r + 50 && b > g + 40; }),
            853 * 150);
        // The hole round him: the deck's floor seen through the water just
        // round his feet, in the lower middle of the picture, and nowhere
        // near the picture's sides.
        // (the floor's sandy colour, lit: red over green over blue).
        auto floor = [](uint8_t r, uint8_t g, uint8_t b) {
            return r > 90 && g > 70 && int(r) > int(b) + 30 && int(g) > int(b) + 15;
        };
        EXPECT_GT(wading.Count(213, 200, 640, 400, floor), 20000);
        EXPECT_LT(wading.Count(0, 200, 150, 400, floor), 50);
        EXPECT_LT(wading.Count(703, 200, 853, 400, floor), 50);
        // The statue's flames (magenta, kStage7StatueFlameColour) added over
        // the water ahead and to the right: red and blue strong, green low.
        EXPECT_GT(
            wading.Count(500, 40, 853, 240,
                         [](uint8_t r, uint8_t g, uint8_t b) { return r > 150 && b > 120 && int(g) < int(r) - 60; }),
            200);
        // The torch's flame (green, kStage7TorchFlameColour) in the air above
        // them.
        EXPECT_GT(
            wading.Count(500, 0, 853, 120,
                         [](uint8_t r, uint8_t g, uint8_t b) { return int(g) > int(r) + 60 && int(g) > int(b) + 60; }),
            300);

        // The kiln's door: a broad panel facing him while it is shut; swung
        // open about its hinge it shows little more than its edge, though he
        // stands nearer.
        auto door = [](uint8_t r, uint8_t g, uint8_t b) {
            const uint8_t* d = fixture::kStage7KilnDoorColour;
            return std::abs(int(r) - int(d[0])) < 40 && std::abs(int(g) - int(d[1])) < 40 &&
                   std::abs(int(b) - int(d[2])) < 40;
        };
        const ProbePicture shut = Frame(i, kStage7ShutStep);
        const ProbePicture open = Frame(i, kStage7OpenStep);
        if (shut.width == 0 || open.width == 0) continue;
        const int shutDoor = shut.Count(0, 0, 853, 480, door), openDoor = open.Count(0, 0, 853, 480, door);
        EXPECT_GT(shutDoor, 2500);
        EXPECT_LT(openDoor * 4, shutDoor);
    }
}

// The menus' "stage:7" plays the stage with the hero: its module's first
// step is said and the hero stands on the deck.
TEST(Stage7MenuTest, StageSevenStartsFromTheMenus) {
    if (Program().empty() || Fixture().empty()) GTEST_SKIP() << "program paths not given";
    std::string report, err;
    ASSERT_NO_FATAL_FAILURE(demotest::RunFromMenus("stage:7", &report, &err));
    EXPECT_EQ(demotest::LinesStarting(err, "stg07 init: 1 Land").size(), 1u) << err;
    float x = 0, y = 1, z = 0;
    ASSERT_TRUE(demotest::ReportedPlayer0(report, &x, &y, &z)) << report;
    EXPECT_NEAR(y, fixture::kStage7DeckY, 0.5f) << report;
    EXPECT_LT(std::fabs(x), fixture::kStage7DeckHalf) << report;
    EXPECT_LT(std::fabs(z), fixture::kStage7DeckHalf) << report;
}

}  // namespace
