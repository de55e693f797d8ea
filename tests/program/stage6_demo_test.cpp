// The sample tree's stage 6 as the user sees it: its demo ("demo:stg06",
// "demo06.bin", the hero) run as a whole program twice side by side: he runs
// into the propeller float's pad and is thrown up, comes down beside it,
// turns along +z, spins into the drum, which bursts (20 points, never to
// return) and walks on over the foothold. The two exit reports agree and
// leave no block held; the probed frames show the land, the sky, the float
// and the swarm's flyers. The menus' "stage:6" starts the stage too. Runs the
// built program and the fixture builder (paths in KORVALE_TEST_PROGRAM and
// KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "support/temp_dir.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage6.h"
#include "tools/fixture/sample_stage6_flyers.h"

namespace {

// The demo's input, then a little more.
const int kStage6RunFrames = fixture::kStage6DemoFrames + 60;
// The probed steps: running toward the float, up over it after the throw.
constexpr int kApproachStep = 60, kThrownStep = 125;
// The drum's score when it bursts (once, in stage 6).
constexpr int kDrumScore = 20;

float ReportFloat(const std::string& report, const std::string& key) {
    const size_t at = report.find(" " + key + "=");
    if (at == std::string::npos) return NAN;
    return std::strtof(report.c_str() + at + key.size() + 2, nullptr);
}

bool NearRgb(const uint8_t* c, const uint8_t* want, int tolerance) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(c[i]) - int(want[i])) > tolerance) return false;
    return true;
}

class Stage6DemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(6, run, step); }
};

TEST_F(Stage6DemoTest, TheHeroIsThrownByTheFloatBurstsTheDrumAndCrossesTheFoothold) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(
        RunBoth("demo:stg06", AfterLogos(kStage6RunFrames), {kApproachStep, kThrownStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage6RunFrames) + " blocks=0 ", 0), 0u) << report;

    // Thrown: well above the pad's top, higher than his own jump could take
    // him from the floor (about 22).
    const float highest = ReportFloat(report, "highest");
    EXPECT_GT(highest, fixture::kStage6PadTop + 25.0f) << report;

    // The drum: 20 points, once; the rings stand off his line.
    const size_t scoreAt = report.find(" score=");
    ASSERT_NE(scoreAt, std::string::npos) << report;
    EXPECT_EQ(std::atoi(report.c_str() + scoreAt + 7), kDrumScore) << report;
    const size_t ringsAt = report.find(" rings=");
    ASSERT_NE(ringsAt, std::string::npos) << report;
    EXPECT_EQ(std::atoi(report.c_str() + ringsAt + 7), 0) << report;

    // Over the foothold: on its line, well beyond it along +z, on the floor.
    float x = 0, y = 0, z = 0;
    const size_t at = report.find(" player0=");
    ASSERT_NE(at, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + at, " player0=%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_NEAR(x, fixture::kStage6FootholdX, 10.0f) << report;
    EXPECT_GT(z, fixture::kStage6FootholdZ + 100.0f) << report;
    EXPECT_NEAR(y, 0.0f, 0.5f) << report;

    // The stage's module ran its steps (said once each).
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg06 init: 1 Land").size(), 1u) << errs[i];
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg06 free: 10 Stage motions").size(), 1u) << errs[i];
    }

    const uint8_t* floor = fixture::kStage6FloorColour;
    const uint8_t* pad = fixture::kStage6FloatPadColour;
    const uint8_t* flyer = fixture::kStage6FlyerColour;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture approach = Frame(i, kApproachStep);
        if (approach.width == 0) continue;
        ASSERT_EQ(approach.width, 853);
        ASSERT_EQ(approach.height, 480);
        // The land below the horizon, the sky above it (blue over red: the
        // plain sky lit by the stage's light), the swarm's flyers against the
        // sky.
        EXPECT_GT(approach.Count(0, 240, 853, 480,
                                 [&](uint8_t r, uint8_t g, uint8_t b) {
                                     const uint8_t c[3] = {r, g, b};
                                     return NearRgb(c, floor, 16);
                                 }),
                  853 * 120);
        EXPECT_GT(
            approach.Count(0, 0, 853, 160, [](uint8_t r, uint8_t g, uint8_t b) { return b > r + 50 && b > g + 20; }),
            853 * 60);
        EXPECT_GT(approach.Count(0, 0, 853, 240,
                                 [&](uint8_t r, uint8_t g, uint8_t b) {
                                     const uint8_t c[3] = {r, g, b};
                                     return NearRgb(c, flyer, 24);
                                 }),
                  10);
        // Thrown up over the float: its pad below him.
        const ProbePicture thrown = Frame(i, kThrownStep);
        if (thrown.width == 0) continue;
        EXPECT_GT(thrown.Count(213, 360, 640, 480,
                               [&](uint8_t r, uint8_t g, uint8_t b) {
                                   const uint8_t c[3] = {r, g, b};
                                   return NearRgb(c, pad, 16);
                               }),
                  500);
    }
}

// The menus' "stage:6" plays the stage with the hero: its module's first
// step is said and the hero stands on its floor.
TEST(Stage6MenuTest, StageSixStartsFromTheMenus) {
    if (Program().empty() || Fixture().empty()) GTEST_SKIP() << "program paths not given";
    std::string report, err;
    ASSERT_NO_FATAL_FAILURE(demotest::RunFromMenus("stage:6", &report, &err));
    EXPECT_EQ(demotest::LinesStarting(err, "stg06 init: 1 Land").size(), 1u) << err;
    float x = 0, y = 1, z = 0;
    ASSERT_TRUE(demotest::ReportedPlayer0(report, &x, &y, &z)) << report;
    EXPECT_NEAR(y, 0.0f, 0.5f) << report;
    EXPECT_LT(std::fabs(x), fixture::kStage6FloorHalf) << report;
    EXPECT_LT(std::fabs(z), fixture::kStage6FloorHalf) << report;
}

}  // namespace
