// The sample tree's stage 40 as the user sees it: the hero's demo
// ("demo:stg40", "demo40.bin") run as a whole program twice side by side.
// He walks along the deck onto the rail (its strip in view) and grinds it,
// runs round beneath the cylinder lying across the way in its gravity (its
// body in view), walks into the fireball, which bursts into its red
// fragments, and touches the goal, which ends the stage. The grind and the
// run round the cylinder are said once each in the debug output; the two
// exit reports agree and leave no block held.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage40.h"
#include "tools/fixture/sample_stage40_cylinders.h"
#include "tools/fixture/sample_stage40_kinds.h"
#include "tools/fixture/sample_stage40_rails.h"

namespace {

// The demo's frames after the logos before the stage's first step.
constexpr int kStage40DemoLeadIn = 62;
// Steps: the rail under him as he grinds it, the cylinder across the way
// ahead, the fireball's fragments about him, and the run's end (the goal
// touched before it).
constexpr int kStage40RailStep = 200, kStage40CylinderStep = 420, kStage40FireStep = 660, kStage40EndStep = 1040;

int Stage40Count(const ProbePicture& p, uint32_t argb, int tolerance) {
    const int c[3] = {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
    return p.Count(0, 0, p.width, p.height, [&](uint8_t r, uint8_t g, uint8_t b) {
        return std::abs(r - c[0]) <= tolerance && std::abs(g - c[1]) <= tolerance && std::abs(b - c[2]) <= tolerance;
    });
}

class Stage40DemoTest : public demotest::TwinDemoTest {};

TEST_F(Stage40DemoTest, TheHeroGrindsTheRailRunsRoundTheCylinderSetsOffTheFireballAndTouchesTheGoal) {
    const std::vector<int> probes = {kStage40RailStep, kStage40CylinderStep, kStage40FireStep};
    const int frames = kStage40DemoLeadIn + kStage40EndStep;
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg40", AfterLogos(frames), probes, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(frames) + " blocks=0 ", 0), 0u) << report;
    // The goal ended the stage, with him at the goal's line.
    EXPECT_EQ(report.find(" ended=-"), std::string::npos) << report;
    const size_t at = report.find(" at=");
    ASSERT_NE(at, std::string::npos) << report;
    const char* p = report.c_str() + at + 4;
    char* end = nullptr;
    std::strtof(p, &end);
    std::strtof(end + 1, &end);
    const float z = std::strtof(end + 1, nullptr);
    EXPECT_NEAR(z, fixture::kSampleStage40Goal[2], 60.0f) << report;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg40 init: 1 ").size(), 1u) << errs[i];
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg40: player 0 grinds a rail").size(), 1u) << errs[i];
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg40: player 0 runs round a cylinder").size(), 1u) << errs[i];
        EXPECT_GE(Stage40Count(Frame(40, i, kStage40RailStep), fixture::kSpaceRailStripColour, 40), 100)
            << "the rail's strip";
        EXPECT_GE(Stage40Count(Frame(40, i, kStage40CylinderStep), fixture::kStage40CylinderBodyColours[1], 20), 3000)
            << "the cylinder's body";
        EXPECT_GE(Stage40Count(Frame(40, i, kStage40FireStep), fixture::kSpaceFragmentColour, 20), 10000)
            << "the fireball's red fragments";
    }
}

}  // namespace
