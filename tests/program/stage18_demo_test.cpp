// The sample tree's stage 18 as the user sees it: the bat's own demo
// ("demo:stg18:c5:own", "demo18_c5.bin") run as a whole program twice side by
// side. From the start on the shore she kicks the stacked crates behind her
// (three broken, 20 points each), jumps onto the ferry's guard until it is
// beaten (100 points), walks out along the jetty, boards the ferry when it
// has swum to the shore and rides it across to its far place in the basin,
// jumps off into the basin and walks along its bed into the basin's column,
// which lifts her up out of the water. The two exit reports agree and leave
// no block held; the stage was built and freed once and the bat's theme
// played. The probed frame from the ferry's back at the shore shows the
// sea's sheet above the water (its above-water frames are orange) without
// fog; the one from the basin bed shows the stage's fog colour in the
// distance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage18.h"
#include "tools/fixture/sample_stage18_currents.h"

namespace {

// The demo starts some 68 steps into the stage (after its start).
const int kStage18DemoStart = 68;
const int kStage18RunFrames = fixture::Stage18DemoSteps() + 110;
// Standing settled on the ferry's back at the shore and at the far place,
// and walking along the basin bed under its water.
const int kStage18FerryStep = kStage18DemoStart + fixture::kStage18DemoOnFerry;
const int kStage18AcrossStep = kStage18DemoStart + fixture::kStage18DemoAcross;
const int kStage18BasinBedStep = kStage18DemoStart + fixture::kStage18DemoUnderBasin;
// The ferry's two landing places: the shore's and the far one in the basin.
const float kStage18FerryShore[3] = {200.0f, -6.0f, -70.0f};
const float kStage18FerryFar[3] = {200.0f, 175.0f, 1535.0f};
// Where the boarding jump sets her: 2 ahead of the shore place along its
// facing (-x turned a quarter: toward +x), on the back's top 5 above it.
const float kStage18OnBack[3] = {kStage18FerryShore[0] + 2.0f, kStage18FerryShore[1] + 5.0f, kStage18FerryShore[2]};

// The sea sheet's above-water frames: red well over blue, some green.
bool Stage18SheetAbove(uint8_t r, uint8_t g, uint8_t b) { return r > b + 60 && r > g + 40; }
// The sheets' under-water frames from below: blue well over red and green.
bool Stage18SheetBelow(uint8_t r, uint8_t g, uint8_t b) { return b > r + 100 && b > g + 40; }
// The stage's fog colour (0x204060 in the sample's fog file), as the far
// under-water view fades into it.
bool Stage18FogColour(uint8_t r, uint8_t g, uint8_t b) {
    return std::abs(r - 0x20) <= 6 && std::abs(g - 0x40) <= 6 && std::abs(b - 0x60) <= 6;
}

// A report's "player0=x,y,z" position.
bool Stage18Player0(const std::string& report, float xyz[3]) {
    const size_t at = report.find(" player0=");
    return at != std::string::npos && std::sscanf(report.c_str() + at + 9, "%f,%f,%f", &xyz[0], &xyz[1], &xyz[2]) == 3;
}

class Stage18DemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(18, run, step); }
};

TEST_F(Stage18DemoTest, TheBatBeatsTheGuardCrossesAndRidesTheBasinsColumn) {
    const std::vector<int> probes = {kStage18FerryStep, kStage18BasinBedStep};
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg18:c5:own", AfterLogos(kStage18RunFrames), probes, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage18RunFrames) + " blocks=0 ", 0), 0u) << report;
    // The guard's 100 points and the three crates' 20 each.
    EXPECT_NE(report.find(" score=160 "), std::string::npos) << report;
    // The kick (action 71) comes before the jumps (6) onto the guard.
    EXPECT_NE(report.find(" actions=10,0,1,14,0,71,"), std::string::npos) << report;
    // At the end she floats inside the basin's column, having risen to near
    // its top: far above the basin's water and any jump of hers (the jump
    // off the ferry's back at the far place reaches some 200).
    float at[3] = {}, highest = 0.0f;
    ASSERT_TRUE(Stage18Player0(report, at)) << report;
    EXPECT_LT(std::hypot(at[0] - fixture::kStage18ColumnX, at[2] - fixture::kStage18ColumnZ),
              fixture::kStage18ColumnRadius)
        << report;
    EXPECT_GT(at[1], fixture::kStage18BasinBedY + 100.0f) << report;
    const size_t h = report.find(" highest=");
    ASSERT_NE(h, std::string::npos) << report;
    highest = std::strtof(report.c_str() + h + 9, nullptr);
    EXPECT_GT(highest, fixture::kStage18ColumnY + fixture::kStage18ColumnHeight - 10.0f) << report;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string& err = errs[i];
        EXPECT_EQ(demotest::LinesStarting(err, "E OLB: defeated").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg18 init: 1 Early tasks").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg18 free: 11 Own clean-up").size(), 1u) << err;
        EXPECT_FALSE(
            demotest::LinesStarting(err, "sound: music \"" + std::string(fixture::kStage18DemoMusic) + "\" started")
                .empty())
            << err;
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture above = Frame(i, kStage18FerryStep);
        const ProbePicture below = Frame(i, kStage18BasinBedStep);
        if (above.width == 0 || below.width == 0) continue;
        const int areaAbove = above.width * above.height, areaBelow = below.width * below.height;
        EXPECT_GT(above.Count(0, 0, above.width, above.height, Stage18SheetAbove), areaAbove / 400);
        EXPECT_LT(above.Count(0, 0, above.width, above.height, Stage18FogColour), areaAbove / 1000);
        // Under the basin's water the far end of its bed fades into the fog
        // (a band along the horizon) and the sheet overhead shows its
        // under-water frames.
        EXPECT_GT(below.Count(0, 0, below.width, below.height, Stage18FogColour), areaBelow / 1000);
        EXPECT_GT(below.Count(0, 0, below.width, below.height, Stage18SheetBelow), areaBelow / 400);
    }
}

// Stopped while she stands on the ferry at the shore: the ferry's boarding
// jump has set her on its back.
TEST_F(Stage18DemoTest, TheBatBoardsTheFerryAtTheShore) {
    const std::string frames = AfterLogos(kStage18FerryStep);
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg18:c5:own", frames, {}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + frames + " blocks=0 ", 0), 0u) << report;
    EXPECT_NE(report.find(" score=160 "), std::string::npos) << report;
    float at[3] = {};
    ASSERT_TRUE(Stage18Player0(report, at)) << report;
    EXPECT_NEAR(at[0], kStage18OnBack[0], 0.5f) << report;
    EXPECT_NEAR(at[1], kStage18OnBack[1], 0.05f) << report;
    EXPECT_NEAR(at[2], kStage18OnBack[2], 0.6f) << report;
}

// Stopped after the crossing, before she jumps off: the ferry has carried
// her to its far place, moving her by the offset between the two places
// and keeping her where she stood on its back.
TEST_F(Stage18DemoTest, TheFerryCarriesTheBatByThePlacesOffset) {
    const std::string frames = AfterLogos(kStage18AcrossStep);
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg18:c5:own", frames, {}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + frames + " blocks=0 ", 0), 0u) << report;
    float at[3] = {};
    ASSERT_TRUE(Stage18Player0(report, at)) << report;
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(at[k], kStage18OnBack[k] + kStage18FerryFar[k] - kStage18FerryShore[k], 0.6f) << k << " " << report;
    // She went down with the ferry on its dive (its back starts 5 above the
    // shore's place, the dive takes it below the sea).
    const size_t l = report.find(" lowest=");
    ASSERT_NE(l, std::string::npos) << report;
    EXPECT_LT(std::strtof(report.c_str() + l + 8, nullptr), kStage18OnBack[1] - 10.0f) << report;
}

}  // namespace
