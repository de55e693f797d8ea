// The hero's own demo of the sample stage over its line of launchers,
// switches and the save point ("demo:stg00:c0:own"), run as a whole program
// twice side by side on the configured 853 x 480 screen: after the pillar he
// takes the row of plain rings, crosses the dash panel, the spring throws him
// high over the first ring line, he takes both lines, presses the timed
// switch and passes the save point; then he runs back beside the line, where
// the probed frames show the save point's lamps, the lit orb and the springs
// in the sample models' own colours. Runs the built program and the fixture
// builder (paths in KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_savepoint.h"
#include "tools/fixture/sample_stage0_objects.h"

namespace {

// The stage steps whose frames are probed: the save point's lamps close by
// on the way back, the switch's orb in a bright phase of its blink, the
// spring and the dash panel ahead beside the path.
constexpr int kLampStep = 905, kOrbStep = 919, kSpringStep = 1020, kPanelStep = 1030;
// The run ends a little after the last probe.
constexpr int kRunFrames = 1110;

const fixture::Stage0ObjectPlacement& PlacementOf(uint16_t row) {
    for (const fixture::Stage0ObjectPlacement& p : fixture::kStage0ObjectPlacements)
        if (p.row == row) return p;
    return fixture::kStage0ObjectPlacements[0];
}

using demotest::LinesStarting;

class Stage0ObjectsDemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(0, run, step); }
};

TEST_F(Stage0ObjectsDemoTest, TheHeroCrossesTheLineAndItsObjectsShowInTheirColours) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg00:c0:own", AfterLogos(kRunFrames),
                                    {kLampStep, kOrbStep, kSpringStep, kPanelStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];

    // Thrown by the spring: nothing else on the way lifts him off the floor.
    float x = 0, y = 0, z = 0, highest = 0;
    const size_t at = report.find(" player0=");
    ASSERT_NE(at, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + at, " player0=%f,%f,%f highest=%f", &x, &y, &z, &highest), 4) << report;
    const fixture::Stage0ObjectPlacement& spring = PlacementOf(fixture::kStage0ObjectSpring);
    EXPECT_GT(highest, spring.y + fixture::kStage0ObjectSpringTop) << report;

    // The rings taken: the row of plain rings and both lines whole, then the
    // save point's bonus for 20 to 39 rings, five.
    const int taken =
        fixture::kStage0ObjectLineRingCount + fixture::kStage0ObjectRingLines * fixture::kStage0ObjectRingsPerLine;
    ASSERT_GE(taken, 20);
    ASSERT_LE(taken, 39);
    const size_t ringsAt = report.find(" rings=", at);
    ASSERT_NE(ringsAt, std::string::npos) << report;
    EXPECT_EQ(std::atoi(report.c_str() + ringsAt + 7), taken + 5) << report;

    // The debug output: the switch turns its channel on once, and the save
    // point, passed with the rings taken, sets the restart point where the
    // hero crosses its gate.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string> switches = LinesStarting(errs[i], "switch: ");
        ASSERT_EQ(switches.size(), 1u) << errs[i];
        EXPECT_EQ(switches[0], "switch: channel " + std::to_string(fixture::kStage0ObjectSwitchChannel) + " on");
        const std::vector<std::string> saves = LinesStarting(errs[i], "save point: ");
        ASSERT_EQ(saves.size(), 1u) << errs[i];
        int player = -1, rings = -1;
        float rx = 0, ry = 0, rz = 0;
        ASSERT_EQ(std::sscanf(saves[0].c_str(), "save point: player %d passes with %d rings; restart point %f,%f,%f",
                              &player, &rings, &rx, &ry, &rz),
                  5)
            << saves[0];
        EXPECT_EQ(player, 0);
        EXPECT_EQ(rings, taken);
        const fixture::Stage0ObjectPlacement& gate = PlacementOf(fixture::kStage0ObjectSavePoint);
        EXPECT_LT(std::fabs(rx - gate.x), 12.0f) << saves[0];  // within the gate's touch box
        EXPECT_LT(std::fabs(ry - gate.y), 1.0f) << saves[0];
        EXPECT_LT(std::fabs(rz - gate.z), 12.0f) << saves[0];
    }
    EXPECT_EQ(LinesStarting(errs[0], "save point: "), LinesStarting(errs[1], "save point: "));

    // The pictures, rows above the HUD's lives counter.
    auto rgb = [](uint32_t argb) {
        return std::vector<int>{int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)};
    };
    auto exactly = [](std::vector<int> c) {
        return [c](uint8_t r, uint8_t g, uint8_t b) { return r == c[0] && g == c[1] && b == c[2]; };
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The lamp heads, lit: their vertex colour.
        const ProbePicture lamps = Frame(i, kLampStep);
        if (lamps.width == 0) continue;
        ASSERT_EQ(lamps.width, 853);
        ASSERT_EQ(lamps.height, 480);
        EXPECT_GT(lamps.Count(0, 0, 853, 400, exactly(rgb(fixture::kSavePointLampColour))), 500);
        // The orb in a bright phase: drawn unlit in a colour between its dark
        // colour (0xB0B0BF) and its lit one (0xEEEEDD), nearer the lit one, so
        // red and green above 207 and equal, blue below them; the glow plate
        // under it stays lower in the picture.
        const ProbePicture orb = Frame(i, kOrbStep);
        if (orb.width == 0) continue;
        const int lit = orb.Count(0, 200, 300, 290, [](uint8_t r, uint8_t g, uint8_t b) {
            return r == g && r >= 208 && r <= 0xEE && b >= 0xBF && b < r;
        });
        EXPECT_GT(lit, 300);
        // The spring ahead beside the path: its red top plate and blue base.
        const ProbePicture springs = Frame(i, kSpringStep);
        if (springs.width == 0) continue;
        EXPECT_GT(springs.Count(0, 100, 853, 400, exactly({224, 48, 48})), 300);
        EXPECT_GT(springs.Count(0, 100, 853, 400, exactly({48, 96, 224})), 100);
        // Then the dash panel's yellow arrows.
        const ProbePicture panel = Frame(i, kPanelStep);
        if (panel.width == 0) continue;
        EXPECT_GT(panel.Count(0, 100, 853, 400, exactly({224, 224, 64})), 40);
    }
}

}  // namespace
