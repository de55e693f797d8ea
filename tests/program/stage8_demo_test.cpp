// The sample tree's stage 8 as the user sees it: its demo ("demo:stg08",
// "demo08.bin", the hero) run as a whole program twice side by side: he runs
// over the third colour switch (colour 2), dash-kicks the colour-2 cash box
// open and watches it part, runs on (the box scores 20 once he is away),
// rides the updraft, crosses the fog zone and touches the goal ring. The two
// exit reports agree and leave no block held; the probed frames show the
// clear colour where no land is, fog A's colour on the far floor outside the
// fog zone and fog B's inside it, and the opened box's halves on either side
// of him. The menus' "stage:8" starts the stage too. Runs the built program
// and the fixture builder (paths in KORVALE_TEST_PROGRAM and
// KORVALE_FIXTURE_PROGRAM).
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
#include "tools/fixture/sample_stage8.h"

namespace {

// The demo's input, then a little more.
const int kStage8RunFrames = fixture::kStage8DemoFrames + 60;
// The probed steps: running up to the box (fog A ahead, the box still shut);
// standing by the opened box, its halves parted; inside the fog zone; past
// it, nearing the goal.
constexpr int kStage8ShutStep = 150, kStage8OpenStep = 300, kStage8FogStep = 600, kStage8PastFogStep = 660;
constexpr int kStage8BoxScore = 20;
// The HUD's corners are left out of the counts: the picture above row 420
// and right of the score's column, or its lower part below the horizon.
constexpr int kStage8Width = 853, kStage8SkyBottom = 200, kStage8HudRight = 300, kStage8FloorBottom = 420;

bool Stage8ClearColour(uint8_t r, uint8_t g, uint8_t b) {
    return std::abs(int(r) - 0x5A) <= 6 && std::abs(int(g) - 0x82) <= 6 && std::abs(int(b) - 0x82) <= 6;
}
// The floor fogged toward fog A's red-orange, or toward fog B's violet.
bool Stage8FogA(uint8_t r, uint8_t g, uint8_t b) { return int(r) > int(g) + 40 && int(r) > int(b) + 60; }
bool Stage8FogB(uint8_t r, uint8_t g, uint8_t b) { return int(b) > int(r) + 40 && int(b) > int(g) + 50; }
// The colour-2 box's gold.
bool Stage8Gold(uint8_t r, uint8_t g, uint8_t b) { return r > 180 && g > 140 && b < 90; }

int Stage8Field(const std::string& report, const char* key) {
    const size_t at = report.find(key);
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + std::string(key).size());
}

class Stage8DemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(8, run, step); }
};

TEST_F(Stage8DemoTest, TheHeroOpensTheBoxRidesTheUpdraftCrossesTheFogAndReachesTheGoal) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg08", AfterLogos(kStage8RunFrames),
                                    {kStage8ShutStep, kStage8OpenStep, kStage8FogStep, kStage8PastFogStep}, reports,
                                    errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage8RunFrames) + " blocks=0 ", 0), 0u) << report;
    // The box's 20 points, once; the goal touched; lifted well above the floor.
    EXPECT_EQ(Stage8Field(report, " score="), kStage8BoxScore) << report;
    EXPECT_GT(Stage8Field(report, " ended="), 0) << report;
    float highest = 0.0f;
    const size_t highAt = report.find(" highest=");
    ASSERT_NE(highAt, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + highAt, " highest=%f", &highest), 1) << report;
    EXPECT_GT(highest, fixture::kStage8UpperY + 40.0f) << report;
    // Where the goal stopped him: at the ring.
    float x = 0, y = 0, z = 0;
    const size_t goalAt = report.find(" at=");
    ASSERT_NE(goalAt, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + goalAt, " at=%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_NEAR(x, fixture::kStage8GoalX, 40.0f) << report;

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string& err = errs[i];
        EXPECT_EQ(demotest::LinesStarting(err, "switch: channel 3 on").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg08: colour 2").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg08: colour ").size(), 1u) << err;
        EXPECT_GE(demotest::LinesStarting(err, "stg08: updraft lifts player 0").size(), 1u) << err;
        // Fog A, fog B in the zone, fog A again.
        const std::vector<std::string> fog = demotest::LinesStarting(err, "stg08: fog ");
        EXPECT_EQ(fog, (std::vector<std::string>{"stg08: fog A", "stg08: fog B", "stg08: fog A"})) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg08 init: 1 Land").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg08 free: 10 Stage motions").size(), 1u) << err;
    }

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture shut = Frame(i, kStage8ShutStep);
        const ProbePicture open = Frame(i, kStage8OpenStep);
        const ProbePicture fogged = Frame(i, kStage8FogStep);
        const ProbePicture past = Frame(i, kStage8PastFogStep);
        if (shut.width == 0 || open.width == 0 || fogged.width == 0 || past.width == 0) continue;
        ASSERT_EQ(shut.width, kStage8Width);
        const int w = kStage8Width, sky = kStage8SkyBottom, floor = kStage8FloorBottom, hud = kStage8HudRight;
        for (const ProbePicture* p : {&shut, &fogged, &past}) {
            // The clear colour where no land is: most of the sky.
            EXPECT_GT(p->Count(hud, 0, w, sky, Stage8ClearColour), (w - hud) * sky * 3 / 4);
        }
        // Outside the zone the far floor takes fog A's colour, inside fog B's.
        EXPECT_GT(shut.Count(0, sky, w, floor, Stage8FogA), 3000);
        EXPECT_LT(shut.Count(0, sky, w, floor, Stage8FogB), 100);
        EXPECT_GT(fogged.Count(0, sky, w, floor, Stage8FogB), 10000);
        EXPECT_LT(fogged.Count(0, sky, w, floor, Stage8FogA), 1000);
        EXPECT_GT(past.Count(0, sky, w, floor, Stage8FogA), 3000);
        EXPECT_LT(past.Count(0, sky, w, floor, Stage8FogB), 100);
        // The opened box: its gold halves parted to either side of him, where
        // the shut box (hidden behind him on the line) showed nothing.
        EXPECT_GT(open.Count(0, 100, 200, 300, Stage8Gold), 10000);
        EXPECT_GT(open.Count(w - 200, 100, w, 300, Stage8Gold), 10000);
        EXPECT_LT(shut.Count(0, 100, 200, 300, Stage8Gold), 100);
        EXPECT_LT(shut.Count(w - 200, 100, w, 300, Stage8Gold), 100);
    }
}

// The menus' "stage:8" plays the stage with the hero: its module's first
// step is said and the hero stands on the upper floor.
TEST(Stage8MenuTest, StageEightStartsFromTheMenus) {
    if (Program().empty() || Fixture().empty()) GTEST_SKIP() << "program paths not given";
    std::string report, err;
    ASSERT_NO_FATAL_FAILURE(demotest::RunFromMenus("stage:8", &report, &err));
    EXPECT_EQ(demotest::LinesStarting(err, "stg08 init: 1 Land").size(), 1u) << err;
    float x = 0, y = 1, z = 0;
    ASSERT_TRUE(demotest::ReportedPlayer0(report, &x, &y, &z)) << report;
    EXPECT_NEAR(y, fixture::kStage8UpperY, 0.5f) << report;
    EXPECT_LT(std::fabs(x), fixture::kStage8FloorHalf) << report;
    EXPECT_LT(std::fabs(z), fixture::kStage8FloorHalf) << report;
}

}  // namespace
