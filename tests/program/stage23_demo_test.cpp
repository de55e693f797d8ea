// The sample tree's stages 23 and 48 as the user sees them: the fox's own
// demo on the compound ("demo:stg23:c6:own", "demo23_c6.bin") run twice side
// by side, headless, with equal exit reports and no block left: his first
// shot breaks the pot ahead, his homing shots a tower block and a column
// segment, each said once by the stage; and two
// players from the menus on the arena ("stage:48:2p") for 600 frames: built
// and freed once, the two runs equal, no block held.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage23.h"
#include "tools/fixture/sample_stage48.h"

namespace {

class Stage23DemoTest : public demotest::TwinDemoTest {};

TEST_F(Stage23DemoTest, TheFoxsDemoRunsAlikeTwice) {
    const int frames = fixture::kStage23FoxDemoFrames + 60;
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg23:c6:own", AfterLogos(frames), {}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_EQ(reports[0].rfind("window=0 frames=" + AfterLogos(frames) + " blocks=0 ", 0), 0u) << reports[0];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg23 init: 21 Extras").size(), 1u) << errs[i];
        for (const char* line :
             {"stg23: a pot breaks", "stg23: a tower block breaks", "stg23: a column segment breaks"})
            EXPECT_EQ(demotest::LinesStarting(errs[i], line).size(), 1u) << line;
    }
}

TEST_F(Stage23DemoTest, StageFortyEightPlaysTwoPlayersFor600Frames) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("stage:48:2p", AfterLogos(600), {}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_EQ(reports[0].rfind("window=0 frames=" + AfterLogos(600) + " blocks=0 ", 0), 0u) << reports[0];
    EXPECT_NE(reports[0].find(" player1="), std::string::npos) << reports[0];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string& err = errs[i];
        EXPECT_EQ(demotest::LinesStarting(err, "stg48 init: 21 Extras").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg48 free: 11 Own clean-up").size(), 1u) << err;
    }
}

}  // namespace
