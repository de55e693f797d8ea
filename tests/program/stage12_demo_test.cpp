// The sample tree's stage 12 as the user sees it: its demo ("demo:stg12:c7",
// "demo12.bin", the scientist's walker) run as a whole program twice side by
// side: he walks onto the shuttle truck and rides it, shoots the container on
// his line and then the target figure (20 points each), and walks into the
// goal ring. The two exit reports agree and leave no block held; the probed
// frames show the sea's deep and light rows beside the yard.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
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
#include "tools/fixture/sample_stage12.h"

namespace {

const int kStage12RunFrames = fixture::kStage12DemoFrames + 60;
// The probed steps: after the first shot has flown (the container broken),
// and on the last walk, short of the goal.
constexpr int kStage12BrokenStep = fixture::kStage12DemoWait + fixture::kStage12DemoToTruck +
                                   fixture::kStage12DemoRide + 1 + fixture::kStage12DemoAim + fixture::kStage12DemoFly -
                                   5;
constexpr int kStage12LastWalkStep = fixture::kStage12DemoFrames - 82;
// The container's and the figure's points.
constexpr int kStage12BreakScore = 40;
constexpr int kStage12Width = 853, kStage12Height = 480;

// The sea's rows: blue above red and green, the deep rows (green below 120)
// and the light ones; the colour cycle blends each row toward the next, so
// the two blues of the grid show as these two ranges.
bool Stage12SeaBlue(uint8_t r, uint8_t g, uint8_t b) { return int(b) > int(r) + 60 && int(b) > int(g) + 20; }
bool Stage12DeepSea(uint8_t r, uint8_t g, uint8_t b) { return Stage12SeaBlue(r, g, b) && g < 120; }
bool Stage12LightSea(uint8_t r, uint8_t g, uint8_t b) { return Stage12SeaBlue(r, g, b) && g >= 120; }

int Stage12Field(const std::string& report, const char* key) {
    const size_t at = report.find(key);
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + std::string(key).size());
}

class Stage12DemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(12, run, step); }
};

TEST_F(Stage12DemoTest, TheWalkerRidesTheTruckBreaksTheContainerAndTheFigureAndReachesTheGoal) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg12:c7", AfterLogos(kStage12RunFrames),
                                    {kStage12BrokenStep, kStage12LastWalkStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage12RunFrames) + " blocks=0 ", 0), 0u) << report;
    // The two breaks' points; the goal touched near the ring.
    EXPECT_GE(Stage12Field(report, " score="), kStage12BreakScore) << report;
    EXPECT_GT(Stage12Field(report, " ended="), 0) << report;
    float x = 0, y = 0, z = 0;
    const size_t goalAt = report.find(" at=");
    ASSERT_NE(goalAt, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + goalAt, " at=%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_NEAR(x, fixture::kStage12Goal[0], 60.0f) << report;

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string& err = errs[i];
        EXPECT_EQ(demotest::LinesStarting(err, "stg12 init: 1 Early tasks").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg12 free: 11 Own clean-up").size(), 1u) << err;
        EXPECT_EQ(
            demotest::LinesStarting(err, "sound: music \"" + std::string(fixture::kStage12Music) + "\" started").size(),
            1u)
            << err;
        // The container on his line breaks, said once.
        EXPECT_EQ(demotest::LinesStarting(err, "CONTA: destroyed").size(), 1u) << err;
    }

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture broken = Frame(i, kStage12BrokenStep);
        const ProbePicture late = Frame(i, kStage12LastWalkStep);
        if (broken.width == 0 || late.width == 0) continue;
        ASSERT_EQ(broken.width, kStage12Width);
        // The sea beside the yard: its deep and its light rows.
        for (const ProbePicture* p : {&broken, &late}) {
            EXPECT_GT(p->Count(0, 0, kStage12Width, kStage12Height, Stage12DeepSea), 1000);
            EXPECT_GT(p->Count(0, 0, kStage12Width, kStage12Height, Stage12LightSea), 1000);
        }
    }
}

}  // namespace
