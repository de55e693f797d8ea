// The sample tree's stage 27 as the user sees it: its demo ("demo:stg27",
// "demo27.bin") run as a whole program twice side by side. The hero walks
// along +x past the capsule bomb, through the mode-3 shutter (it opens while
// he stands in front of it) onto the last step, which grips him as it starts,
// lifts him 120 and lets him go on its top. The two exit reports agree and
// leave no block held; the stage was built and freed once and its music
// played. The walker's own demo ("demo:stg27:c7:own", "demo27_c7.bin"): he
// locks onto the capsule bomb ahead and fires; the capsule blows up and makes
// a light bomb, which lights the floor round it in the probed frame.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage27.h"
#include "tools/fixture/sample_stage27_steps.h"

namespace {

// The demo's frames and a little more: the lift has stopped at its top.
const int kStage27RunFrames = fixture::kStage27DemoFrames + 135;

class Stage27DemoTest : public demotest::TwinDemoTest {};

// The walker's demo and a little more.
const int kStage27WalkerRunFrames = fixture::kStage27WalkerDemoFrames + 60;
// The probed steps: standing before the shot, and well after the capsule has
// blown up (the homing shot flies once the button is let go; the capsule
// blows up 22 frames after the hit) while the light bomb still burns.
const int kStage27BeforeStep = fixture::kStage27WalkerDemoShot - 5;
const int kStage27AfterStep = fixture::kStage27WalkerDemoShot + 90;
constexpr int kStage27Width = 853, kStage27Height = 480;
// The floor round the capsule on either side of the walker, below the far
// edge of the floor and above the HUD's bottom label.
constexpr int kStage27FloorRects[2][4] = {{120, 240, 300, 330}, {560, 250, 700, 340}};

// The mean of the three colour values over a rectangle.
double Stage27MeanGrey(const ProbePicture& p, const int r[4]) {
    double sum = 0;
    for (int y = r[1]; y < r[3]; ++y)
        for (int x = r[0]; x < r[2]; ++x) sum += p.At(x, y)[0] + p.At(x, y)[1] + p.At(x, y)[2];
    return sum / double(3 * (r[2] - r[0]) * (r[3] - r[1]));
}

TEST_F(Stage27DemoTest, TheWalkersShotBlowsUpTheCapsuleAndItsLightBombLightsTheFloor) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg27:c7:own", AfterLogos(kStage27WalkerRunFrames),
                                    {kStage27BeforeStep, kStage27AfterStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage27WalkerRunFrames) + " blocks=0 ", 0), 0u) << report;
    // He shot from where he started: the walker has no start row of stage 27
    // and stands at the origin.
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(demotest::ReportedPlayer0(report, &x, &y, &z)) << report;
    EXPECT_NEAR(x, fixture::kStage27Start[0], 1.0f) << report;
    EXPECT_NEAR(z, fixture::kStage27Start[2], 1.0f) << report;

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string& err = errs[i];
        EXPECT_EQ(demotest::LinesStarting(err, "stg27 init: 21 Extras").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg27 free: 11 Own clean-up").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg27: a light bomb is made").size(), 1u) << err;
        // Made after the stage was built and before it was freed.
        const size_t built = err.find("stg27 init: 21 Extras\n"), made = err.find("stg27: a light bomb is made\n"),
                     freed = err.find("stg27 free: 1 ");
        EXPECT_LT(built, made) << err;
        EXPECT_LT(made, freed) << err;
    }

    // The stage light alone gives the dark floor this much: its colour times
    // the light's ambient (the light shines straight down on a flat floor).
    const uint8_t* f = fixture::kStage27FloorColour;
    const double ambient = (f[0] + f[1] + f[2]) / 3.0 * fixture::kStage27LightAmbient;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture before = Frame(27, i, kStage27BeforeStep);
        const ProbePicture after = Frame(27, i, kStage27AfterStep);
        if (before.width == 0 || after.width == 0) continue;
        ASSERT_EQ(before.width, kStage27Width);
        ASSERT_EQ(before.height, kStage27Height);
        ASSERT_EQ(after.width, kStage27Width);
        ASSERT_EQ(after.height, kStage27Height);
        for (const auto& r : kStage27FloorRects) {
            SCOPED_TRACE(r[0]);
            const double was = Stage27MeanGrey(before, r), is = Stage27MeanGrey(after, r);
            // Before the shot the floor takes little more than the ambient
            // light; the light bomb over the capsule lights it well above that.
            EXPECT_LT(was, ambient + 5.0);
            EXPECT_GT(is, was + 10.0);
        }
    }
}

TEST_F(Stage27DemoTest, TheHeroPassesTheShutterAndRidesTheLastStepUp) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg27", AfterLogos(kStage27RunFrames), {}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage27RunFrames) + " blocks=0 ", 0), 0u) << report;
    // He rose with the lift: its travel is 120.
    const size_t at = report.find(" highest=");
    ASSERT_NE(at, std::string::npos) << report;
    EXPECT_GT(std::atof(report.c_str() + at + 9), fixture::kStage27LastStepScale[0] - 5.0) << report;
    // He stands on the lift's top, at its place: past the shutter.
    const size_t p = report.find(" player0=");
    ASSERT_NE(p, std::string::npos) << report;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(report.c_str() + p + 9, "%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_NEAR(x, fixture::kStage27LastStepAt[0], 20.0f) << report;
    EXPECT_NEAR(z, fixture::kStage27LastStepAt[2], 20.0f) << report;
    EXPECT_GT(y, fixture::kStage27LastStepAt[1] + fixture::kStage27LastStepScale[0] - 5.0f) << report;
    // The grip: the last step requests action 9 as the lift starts and 15 the
    // frame after it stops. The hero's character takes request 9 as its
    // play-motion action 18 and request 15 as the return to normal control,
    // standing (0); let go 3 above the platform, he falls (10) and lands (0).
    // So the run ends: walking (1) onto the lift, held, let go, down, standing.
    const size_t acts = report.find(" actions=");
    ASSERT_NE(acts, std::string::npos) << report;
    std::stringstream list(report.substr(acts + 9, report.find(' ', acts + 9) - acts - 9));
    std::vector<int> actions;
    for (std::string one; std::getline(list, one, ',');) actions.push_back(std::atoi(one.c_str()));
    const std::vector<int> kGripTail = {1, 18, 0, 10, 0};
    ASSERT_GE(actions.size(), kGripTail.size()) << report;
    EXPECT_EQ(std::vector<int>(actions.end() - kGripTail.size(), actions.end()), kGripTail) << report;
    // Held once only: the lift gripped him a single time.
    EXPECT_EQ(std::count(actions.begin(), actions.end(), 18), 1) << report;

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string& err = errs[i];
        EXPECT_EQ(demotest::LinesStarting(err, "stg27 init: 21 Extras").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg27 free: 11 Own clean-up").size(), 1u) << err;
        EXPECT_EQ(
            demotest::LinesStarting(err, "sound: music \"" + std::string(fixture::kStage27Music) + "\" started").size(),
            1u)
            << err;
    }
}

}  // namespace
