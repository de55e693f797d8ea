// The sample tree's stage 3 as the user sees it: its demo ("demo:stg03",
// "demo03.bin", the hero) run as a whole program twice side by side: he
// walks over three rings into the bungee vine's end, which stretches under
// him, snaps back and flings him through the launch flight, high above the
// floor, onto the landing floor by the landing point; he walks on into the
// goal ring there. The two exit reports agree and leave no block held; the
// probed frame shows the floor.
// The menus' "stage:3" starts the stage too.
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
#include "tools/fixture/sample_stage3.h"

namespace {

// The demo's input, then a little more.
const int kStage3RunFrames = fixture::kStage3DemoFrames + 60;
// The probed step: the hero walking on the floor.
constexpr int kStage3WalkStep = 120;
constexpr int kStage3Width = 853, kStage3Height = 480;

int Stage3Field(const std::string& report, const char* key) {
    const size_t at = report.find(key);
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + std::string(key).size());
}

// The floor's colour as lit (green above red and blue).
bool Stage3Floor(uint8_t r, uint8_t g, uint8_t b) { return int(g) > int(r) + 15 && int(g) > int(b) + 15; }

class Stage3DemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(3, run, step); }
};

TEST_F(Stage3DemoTest, TheHeroWalksTheFloorIntoTheGoal) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg03", AfterLogos(kStage3RunFrames), {kStage3WalkStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage3RunFrames) + " blocks=0 ", 0), 0u) << report;
    // The three rings; flown high above the floor; come down on the landing
    // floor; the goal touched where its ring stands.
    EXPECT_EQ(Stage3Field(report, " rings="), 3) << report;
    float highest = 0.0f, lowest = 0.0f;
    const size_t highAt = report.find(" highest="), lowAt = report.find(" lowest=");
    ASSERT_NE(highAt, std::string::npos) << report;
    ASSERT_NE(lowAt, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + highAt, " highest=%f", &highest), 1) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + lowAt, " lowest=%f", &lowest), 1) << report;
    EXPECT_GT(highest, 1000.0f) << report;
    EXPECT_NEAR(lowest, fixture::kStage3LandingY, 1.0f) << report;
    EXPECT_GT(Stage3Field(report, " ended="), 0) << report;
    float x = 0, y = 0, z = 0;
    const size_t goalAt = report.find(" at=");
    ASSERT_NE(goalAt, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + goalAt, " at=%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_NEAR(x, fixture::kStage3Goal[0], 40.0f) << report;
    EXPECT_NEAR(z, fixture::kStage3Goal[2], 40.0f) << report;
    EXPECT_NEAR(y, fixture::kStage3LandingY, 30.0f) << report;
    // He came down by the landing point: along its line at its z.
    EXPECT_NEAR(z, fixture::kStage3LandingPoint[2], 40.0f) << report;

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string& err = errs[i];
        EXPECT_EQ(demotest::LinesStarting(err, "stg03 init: 1 Land").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg03 free: 10 Stage motions").size(), 1u) << err;
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture walk = Frame(i, kStage3WalkStep);
        if (walk.width == 0) continue;
        ASSERT_EQ(walk.width, kStage3Width);
        // The floor fills much of the lower half of the screen.
        EXPECT_GT(walk.Count(0, kStage3Height / 2, kStage3Width, kStage3Height, Stage3Floor),
                  kStage3Width * kStage3Height / 8);
    }
}

// The menus' "stage:3" plays the stage with the hero: its module's first
// step is said and the hero stands on the floor.
TEST(Stage3MenuTest, StageThreeStartsFromTheMenus) {
    if (Program().empty() || Fixture().empty()) GTEST_SKIP() << "program paths not given";
    std::string report, err;
    ASSERT_NO_FATAL_FAILURE(demotest::RunFromMenus("stage:3", &report, &err));
    EXPECT_EQ(demotest::LinesStarting(err, "stg03 init: 1 Land").size(), 1u) << err;
    float x = 0, y = 1, z = 0;
    ASSERT_TRUE(demotest::ReportedPlayer0(report, &x, &y, &z)) << report;
    EXPECT_NEAR(y, fixture::kStage3FloorY, 0.5f) << report;
    EXPECT_GT(x, fixture::kStage3X0);
    EXPECT_LT(x, fixture::kStage3X1);
    EXPECT_LT(std::fabs(z), fixture::kStage3HalfZ) << report;
}

}  // namespace
