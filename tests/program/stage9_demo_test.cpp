// The sample tree's stage 9 as the user sees it: its demo ("demo:stg09:c7",
// "demo09.bin", the scientist's walker) run as a whole program twice side by
// side: he fires at the robot of the cage's group (its 100 points), the cage
// opens, he walks onto the elevator's car and rides it up to the upper
// level while the gate beside the shaft closes, then walks off the car into
// the goal ring. The two exit reports agree and leave no block held; the
// probed frames show the clear colour where no land is, the opened cage, the
// car at the upper level and the shut gate. The menus' "stage:9" starts the stage too.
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
#include "tools/fixture/sample_stage9.h"

namespace {

// The demo's input, then a little more.
const int kStage9RunFrames = fixture::kStage9DemoFrames + 60;
// The probed steps: the walker standing at his start with the robot still
// there (the cage shut), then gone (the cage open); the car at the upper
// level with the walker on it.
constexpr int kStage9ShutStep = 60, kStage9OpenStep = 250;
constexpr int kStage9UpStep = fixture::kStage9DemoWait + 1 + fixture::kStage9DemoAim + fixture::kStage9DemoFly +
                              fixture::kStage9DemoToCar + fixture::kStage9DemoRide - 10;
constexpr int kStage9RobotScore = 100;
constexpr int kStage9Width = 853, kStage9SkyBottom = 200, kStage9HudRight = 300;
// Where the start's camera sees the cage's door: the lower part of its
// opening (the shut door) and the upper part (the door raised); the lower
// corners of the screen, where the car's railing stands beside the walker.
constexpr int kStage9DoorX0 = 530, kStage9DoorX1 = 680, kStage9DoorLowY0 = 130, kStage9DoorLowY1 = 200,
              kStage9DoorHighY0 = 30, kStage9DoorHighY1 = 120;
constexpr int kStage9CornerWidth = 160, kStage9CornerTop = 300, kStage9Height = 480;
// Where the car's rider at the upper level sees the opening of the gate that
// stands there.
constexpr int kStage9GateX0 = 10, kStage9GateX1 = 150, kStage9GateY0 = 130, kStage9GateY1 = 210;

// The stage's clear colour (0x25, 0x0D, 0).
bool Stage9ClearColour(uint8_t r, uint8_t g, uint8_t b) {
    return std::abs(int(r) - 0x25) <= 4 && std::abs(int(g) - 0x0D) <= 4 && int(b) <= 4;
}
bool Stage9Near(uint8_t r, uint8_t g, uint8_t b, int tr, int tg, int tb, int tolerance) {
    return std::abs(int(r) - tr) <= tolerance && std::abs(int(g) - tg) <= tolerance &&
           std::abs(int(b) - tb) <= tolerance;
}
// The cage's door (the sample tree's bars, 0x9C8C4C, as lit) and the car's
// railing (0xC8B040, as lit).
bool Stage9Door(uint8_t r, uint8_t g, uint8_t b) { return Stage9Near(r, g, b, 147, 131, 70, 8); }
bool Stage9Railing(uint8_t r, uint8_t g, uint8_t b) { return Stage9Near(r, g, b, 198, 174, 63, 12); }

int Stage9Field(const std::string& report, const char* key) {
    const size_t at = report.find(key);
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + std::string(key).size());
}

class Stage9DemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(9, run, step); }
};

TEST_F(Stage9DemoTest, TheWalkerOpensTheCageRidesTheElevatorUpAndReachesTheGoal) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg09:c7", AfterLogos(kStage9RunFrames),
                                    {kStage9ShutStep, kStage9OpenStep, kStage9UpStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage9RunFrames) + " blocks=0 ", 0), 0u) << report;
    // The robot's points; the goal touched.
    EXPECT_GE(Stage9Field(report, " score="), kStage9RobotScore) << report;
    EXPECT_GT(Stage9Field(report, " ended="), 0) << report;
    // Carried up to the upper level.
    float highest = 0.0f;
    const size_t highAt = report.find(" highest=");
    ASSERT_NE(highAt, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + highAt, " highest=%f", &highest), 1) << report;
    EXPECT_GT(highest, fixture::kStage9UpperY - 5.0f) << report;
    // Where the goal stopped him: at the ring, on the upper level.
    float x = 0, y = 0, z = 0;
    const size_t goalAt = report.find(" at=");
    ASSERT_NE(goalAt, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + goalAt, " at=%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_NEAR(x, fixture::kStage9Goal[0], 40.0f) << report;
    EXPECT_NEAR(y, fixture::kStage9UpperY, 30.0f) << report;

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string& err = errs[i];
        EXPECT_EQ(demotest::LinesStarting(err, "stg09 init: 1 Land").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg09 free: 10 Stage motions").size(), 1u) << err;
        EXPECT_EQ(
            demotest::LinesStarting(err, "sound: music \"" + std::string(fixture::kStage9DemoMusic) + "\" started")
                .size(),
            1u)
            << err;
    }

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture shut = Frame(i, kStage9ShutStep);
        const ProbePicture open = Frame(i, kStage9OpenStep);
        const ProbePicture up = Frame(i, kStage9UpStep);
        if (shut.width == 0 || open.width == 0 || up.width == 0) continue;
        ASSERT_EQ(shut.width, kStage9Width);
        const int w = kStage9Width, sky = kStage9SkyBottom, hud = kStage9HudRight;
        // The clear colour where no land is, above the lower level's far edge.
        for (const ProbePicture* p : {&shut, &open, &up})
            EXPECT_GT(p->Count(hud, 0, w, sky, Stage9ClearColour), (w - hud) * sky / 4);
        // The cage: shut while its robot lives, its door raised once the robot
        // is gone.
        EXPECT_GT(shut.Count(kStage9DoorX0, kStage9DoorLowY0, kStage9DoorX1, kStage9DoorLowY1, Stage9Door), 4000);
        EXPECT_LT(shut.Count(kStage9DoorX0, kStage9DoorHighY0, kStage9DoorX1, kStage9DoorHighY1, Stage9Door), 1000);
        EXPECT_LT(open.Count(kStage9DoorX0, kStage9DoorLowY0, kStage9DoorX1, kStage9DoorLowY1, Stage9Door), 200);
        EXPECT_GT(open.Count(kStage9DoorX0, kStage9DoorHighY0, kStage9DoorX1, kStage9DoorHighY1, Stage9Door), 4000);
        // The car at the upper level: its railing on either side of the walker,
        // the upper level's floor ahead at the height of his feet; at the start
        // neither railing is in view.
        const int h = kStage9Height, cw = kStage9CornerWidth, top = kStage9CornerTop;
        EXPECT_GT(up.Count(0, top, cw, h, Stage9Railing), 5000);
        EXPECT_GT(up.Count(w - cw, top, w, h, Stage9Railing), 5000);
        EXPECT_LT(shut.Count(0, top, cw, h, Stage9Railing) + shut.Count(w - cw, top, w, h, Stage9Railing), 100);
        // The gate the car passed on its way up has shut: its door fills the
        // opening.
        EXPECT_GT(up.Count(kStage9GateX0, kStage9GateY0, kStage9GateX1, kStage9GateY1, Stage9Door), 6000);
    }
}

// The menus' "stage:9" plays the stage with the hero: its module's first
// step is said and the hero stands on the lower level.
TEST(Stage9MenuTest, StageNineStartsFromTheMenus) {
    if (Program().empty() || Fixture().empty()) GTEST_SKIP() << "program paths not given";
    std::string report, err;
    ASSERT_NO_FATAL_FAILURE(demotest::RunFromMenus("stage:9", &report, &err));
    EXPECT_EQ(demotest::LinesStarting(err, "stg09 init: 1 Land").size(), 1u) << err;
    float x = 0, y = 1, z = 0;
    ASSERT_TRUE(demotest::ReportedPlayer0(report, &x, &y, &z)) << report;
    EXPECT_NEAR(y, fixture::kStage9LowerY, 0.5f) << report;
    EXPECT_GT(x, fixture::kStage9LowerX0);
    EXPECT_LT(std::fabs(z), fixture::kStage9HalfZ) << report;
}

}  // namespace
