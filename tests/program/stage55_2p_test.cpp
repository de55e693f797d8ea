// The sample tree's stage 55 as two players see it: "stage:55:2p" run as a
// whole program twice side by side for 1,200 frames. Both exit reports agree
// and hold no block; the probe frames show, in each screen's half, the
// floor ahead of that screen's player in its headlight (yellow-white: red as
// strong as green, above blue) and the arena's spot further ahead (green
// above red and blue), over the dim stage light.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"

namespace {

constexpr int kStage55RunFrames = 1200;
// Steps probed, both after the start pose (drawn in one view alone), while
// both players stand.
constexpr int kStage55EarlyStep = 350, kStage55LateStep = 550;

// In the floor's band of a screen (below the panels, above the bars at the
// foot): the floor in a headlight (1, 1, 0.8) over the white stage light,
// red as strong as green and above blue and brighter than the floor the
// stage light alone shows (16 grey); and the arena spot's green.
int HeadlightPixels(const ProbePicture& p, int x0, int x1) {
    return p.Count(x0, p.height / 4, x1, p.height * 4 / 5, [](uint8_t r, uint8_t g, uint8_t b) {
        return r >= 26 && std::abs(int(r) - int(g)) <= 3 && int(r) >= int(b) + 3;
    });
}
int SpotPixels(const ProbePicture& p, int x0, int x1) {
    return p.Count(x0, p.height / 4, x1, p.height * 4 / 5,
                   [](uint8_t r, uint8_t g, uint8_t b) { return g >= 40 && g > r + 15 && g > b + 8; });
}

class Stage55TwoPlayerTest : public demotest::TwinDemoTest {};

TEST_F(Stage55TwoPlayerTest, EachScreenShowsItsOwnHeadlightAndTheArenaSpot) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("stage:55:2p", std::to_string(kStage55RunFrames),
                                    {kStage55EarlyStep, kStage55LateStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + std::to_string(kStage55RunFrames) + " blocks=0 ", 0), 0u) << report;
    EXPECT_NE(report.find(" player1="), std::string::npos) << report;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg55 init: 1 ").size(), 1u) << errs[i];
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg55 init: 21 ").size(), 1u) << errs[i];
        for (int step : {kStage55EarlyStep, kStage55LateStep}) {
            SCOPED_TRACE(step);
            const ProbePicture p = Frame(55, i, step);
            ASSERT_GT(p.width, 0);
            const int half = p.width / 2, area = half * (p.height * 4 / 5 - p.height / 4);
            for (int screen = 0; screen < 2; ++screen) {
                SCOPED_TRACE(screen);
                const int x0 = screen * half, x1 = x0 + half;
                EXPECT_GE(HeadlightPixels(p, x0, x1), area / 40) << "the screen's own headlight";
                EXPECT_GE(SpotPixels(p, x0, x1), area / 100) << "the arena's spot";
            }
        }
    }
}

}  // namespace
