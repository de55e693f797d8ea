// Stage 46 of the sample tree as the user sees it: two players from the
// front end ("stage:46:10:2p"), headless, twice side by side: both runs end
// alike with no block left, the stage is built and freed once, the coast's
// stream is named as it starts, and the probed frame after the start shows
// both viewports over the lagoon's green floor.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/split_screen_probe.h"
#include "tests/support/twin_demo.h"

namespace {

class Stage46TwoPlayerTest : public demotest::TwinDemoTest {};

// The sample floor's green (70, 150, 70), lit.
bool Stage46Floor(uint8_t r, uint8_t g, uint8_t b) { return g > 60 && g > r + 30 && g > b + 30; }

TEST_F(Stage46TwoPlayerTest, TwoPlayersHuntOnTheLagoon) {
    constexpr int kProbeStep = 400;
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("stage:46:10:2p", AfterLogos(600), {kProbeStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_EQ(reports[0].rfind("window=0 frames=" + AfterLogos(600) + " blocks=0 ", 0), 0u) << reports[0];
    EXPECT_NE(reports[0].find(" player1="), std::string::npos) << reports[0];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string& err = errs[i];
        EXPECT_EQ(demotest::LinesStarting(err, "stg46 init: 1 ").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg46 init: 19 ").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg46 free: 10 ").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "sound: music \"stg18.adx\" started").size(), 1u) << err;
        const ProbePicture pic = Frame(46, i, kProbeStep);
        if (pic.width == 0) continue;
        splitprobe::ExpectEachViewportShows(pic, 4, Stage46Floor, splitprobe::HalfArea(pic) / 10);
    }
}

}  // namespace
