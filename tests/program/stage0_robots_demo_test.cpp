// The bat's own demo of the sample stage up the robots' lane
// ("demo:stg00:c5:own", "demo00_c5.bin"), run as a whole program twice side
// by side: he walks west from the start and north up the lane past the
// rolling robots (the bomber lobbing its bombs) and stands in the capture
// robot's sight until its capture shot holds him in its capsule (action 38);
// he presses free, and the capture robot, which came roaming after the held
// player, meets his jumps and is destroyed (200 points, 400 by a spin). He
// walks on north into the laser robot's sight and stands while it fires and
// the mine carrier's mines come after him. The two exit reports agree and
// leave no block held; the debug output tells the robots' events; the probed
// frames show the capsule round him, a gun robot ahead, the laser's beam and
// a mine. Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage0_robots.h"

namespace {

std::vector<int> RobotReportActions(const std::string& report) {
    std::vector<int> out;
    const size_t at = report.find(" actions=");
    if (at == std::string::npos) return out;
    std::istringstream in(report.substr(at + 9, report.find(' ', at + 9) - at - 9));
    for (std::string item; std::getline(in, item, ',');) out.push_back(std::atoi(item.c_str()));
    return out;
}

// The steps probed. The capsule: held, just before the presses begin. The
// gun robots ahead: walking north once free. The beam: the laser robot's
// shot on its way to him (its pause of 120 frames after he came into its
// sight, then its charge). A mine: the carrier's, homing in on him.
constexpr int kPressStart = 10 + 30 + 220 + 125 + fixture::kStage0RobotWaitSteps;
constexpr int kCapsuleStep = kPressStart - 5, kRobotStep = 840, kBeamStep = 975, kMineStep = 990;

class Stage0RobotsDemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(0, run, step); }
};

TEST_F(Stage0RobotsDemoTest, TheBatIsCaughtPressesFreeDestroysTheCaptureRobotAndFacesTheLaserAndTheMines) {
    ASSERT_EQ(kPressStart, fixture::Stage0RobotDemoStretches()[0].steps + fixture::Stage0RobotDemoStretches()[1].steps +
                               fixture::Stage0RobotDemoStretches()[2].steps +
                               fixture::Stage0RobotDemoStretches()[3].steps +
                               fixture::Stage0RobotDemoStretches()[4].steps);
    const int runFrames = fixture::Stage0RobotDemoSteps() + 60;
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg00:c5:own", AfterLogos(runFrames),
                                    {kCapsuleStep, kRobotStep, kBeamStep, kMineStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(runFrames) + " blocks=0 ", 0), 0u) << report;

    // Held by the capture shot (action 38), then free of it: the action
    // after 38 is his own again.
    const std::vector<int> actions = RobotReportActions(report);
    const auto held = std::find(actions.begin(), actions.end(), 38);
    ASSERT_NE(held, actions.end()) << report;
    ASSERT_NE(held + 1, actions.end()) << report;
    EXPECT_NE(*(held + 1), 38) << report;
    EXPECT_EQ(std::count(actions.begin(), actions.end(), 38), 1) << report;

    // The one robot destroyed scores 200, or 400 by a spin attack; nothing
    // else scores on the way.
    int score = -1;
    const size_t at = report.find(" score=");
    ASSERT_NE(at, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + at, " score=%d", &score), 1) << report;
    EXPECT_TRUE(score == 200 || score == 400) << report;

    // He stays in the lane, north of the capture robot's home.
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(demotest::ReportedPlayer0(report, &x, &y, &z)) << report;
    EXPECT_LT(std::fabs(x - fixture::kStage0RobotLaneX), 60.0f) << report;
    EXPECT_GT(z, fixture::kStage0RobotCaptureAt[2]) << report;

    // The debug output: the three gun robots loaded standing (state 1); the
    // capture robot roams (2) once it holds him and is destroyed (4) once;
    // the carrier lets its mines go once; the bomber, loaded as he passes,
    // throws after its pause, the same bombs in both runs.
    EXPECT_EQ(demotest::LinesStarting(errs[1], "E OLB: bomb"), demotest::LinesStarting(errs[0], "E OLB: bomb"));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string> states = demotest::LinesStarting(errs[i], "E VIRLA: state ");
        EXPECT_EQ(std::count(states.begin(), states.end(), "E VIRLA: state 1"), 3) << errs[i];
        const auto roaming = std::find(states.begin(), states.end(), "E VIRLA: state 2");
        ASSERT_NE(roaming, states.end()) << errs[i];
        EXPECT_NE(std::find(roaming, states.end(), "E VIRLA: state 4"), states.end()) << errs[i];
        EXPECT_EQ(demotest::LinesStarting(errs[i], "E VIRLA: destroyed").size(), 1u) << errs[i];
        EXPECT_EQ(demotest::LinesStarting(errs[i], "E PELA: release").size(), 1u) << errs[i];
        EXPECT_GE(demotest::LinesStarting(errs[i], "E OLB: bomb").size(), 2u) << errs[i];
    }

    // The pictures (853 x 480, the bat in the middle, the camera behind him
    // looking north up the lane).
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The capsule round him: its bright cyan over his body.
        const ProbePicture capsule = Frame(i, kCapsuleStep);
        if (capsule.width == 0) continue;
        ASSERT_EQ(capsule.width, 853);
        ASSERT_EQ(capsule.height, 480);
        EXPECT_GT(capsule.Count(330, 130, 530, 360,
                                [](uint8_t r, uint8_t g, uint8_t b) { return g > 200 && b > 150 && r < 120; }),
                  3000);
        // The gun robots ahead above the horizon: their teal bodies.
        const ProbePicture robot = Frame(i, kRobotStep);
        if (robot.width == 0) continue;
        EXPECT_GT(robot.Count(426, 60, 853, 200,
                              [](uint8_t r, uint8_t g, uint8_t b) { return g > r + 50 && b > r + 50 && g > 60; }),
                  800);
        // The beam: a red streak from the laser robot (right of him)
        // toward him.
        const ProbePicture beam = Frame(i, kBeamStep);
        if (beam.width == 0) continue;
        EXPECT_GT(beam.Count(426, 100, 853, 240,
                             [](uint8_t r, uint8_t g, uint8_t b) { return r > 180 && g < 110 && b < 110; }),
                  40);
        // A mine: the carrier's violet on its way down to him.
        // (Above the status icons at the foot of the screen.)
        const ProbePicture mine = Frame(i, kMineStep);
        if (mine.width == 0) continue;
        EXPECT_GT(mine.Count(0, 0, 853, 400,
                             [](uint8_t r, uint8_t g, uint8_t b) { return b > r + 40 && r > g + 30 && b > 80; }),
                  1000);
    }
}

}  // namespace
