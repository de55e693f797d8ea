// Stages 47 and 54 of the sample tree as the user sees them: two players from
// the front end ("stage:47:10:2p", "stage:54:10:2p"), headless, twice side by
// side: both runs end alike with no block left, each stage is built and
// freed once, its battle stream is named in the debug output as it starts
// at its step of the countdown, and the probed frame shows both viewports
// (the yard's ground and walls; the cave's floor and its orange flames in
// each).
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

class Stage47TwoPlayerTest : public demotest::TwinDemoTest {};

// The sample walls' red and blue (the first and second look, intact).
bool WallColour(uint8_t r, uint8_t g, uint8_t b) { return (r > 120 && r > b + 80) || (b > 120 && b > r + 80); }
// The sample flames' orange.
bool FlameOrange(uint8_t r, uint8_t g, uint8_t b) { return r > 180 && r > b + 100 && g > b + 40 && g < r; }

struct BattleStage {
    int stage;
    const char* log;
    const char* music;
    bool (*seen)(uint8_t, uint8_t, uint8_t);  // what each viewport shows
    int least;                                // pixels of it at least
};

TEST_F(Stage47TwoPlayerTest, TwoPlayersBattleInTheYardOfWallsAndTheCaveOfFlames) {
    constexpr int kProbeStep = 400;
    const BattleStage stages[] = {
        {47, "stg47", "btl_hb.adx", WallColour, 20},
        {54, "stg54", "btl_pc.adx", FlameOrange, 20},
    };
    for (const BattleStage& s : stages) {
        SCOPED_TRACE(s.log);
        std::string reports[2], errs[2];
        ASSERT_NO_FATAL_FAILURE(
            RunBoth("stage:" + std::to_string(s.stage) + ":10:2p", AfterLogos(600), {kProbeStep}, reports, errs));
        EXPECT_EQ(reports[0], reports[1]);
        EXPECT_EQ(reports[0].rfind("window=0 frames=" + AfterLogos(600) + " blocks=0 ", 0), 0u) << reports[0];
        EXPECT_NE(reports[0].find(" player1="), std::string::npos) << reports[0];
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const std::string& err = errs[i];
            EXPECT_EQ(demotest::LinesStarting(err, std::string(s.log) + " init: 1 ").size(), 1u) << err;
            EXPECT_EQ(demotest::LinesStarting(err, std::string(s.log) + " init: 19 ").size(), 1u) << err;
            EXPECT_EQ(demotest::LinesStarting(err, std::string(s.log) + " free: 10 ").size(), 1u) << err;
            EXPECT_EQ(demotest::LinesStarting(err, std::string("sound: music \"") + s.music + "\" started").size(), 1u)
                << err;
            const ProbePicture pic = Frame(s.stage, i, kProbeStep);
            if (pic.width == 0) continue;
            splitprobe::ExpectEachViewportShows(pic, 4, s.seen, s.least);
        }
    }
}

}  // namespace
