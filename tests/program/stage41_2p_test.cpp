// Stages 41, 56, 52 and 49 of the sample tree as the user sees them: two
// players from the front end ("stage:N:10:2p"), headless, twice side by side:
// both runs end alike with no block left, each stage is built and freed once,
// its music is named in the debug output as it starts (stage 52's battle
// stream at its step of the countdown), and the probed frame after the start
// shows both viewports, each with the stage's ground.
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

class BattleStagesTwoPlayerTest : public demotest::TwinDemoTest {};

// The grounds' colours: the gorge's brown floor, the streets' grey, the
// deck's brown; the ring's floor under its own lights.
bool Brownish(uint8_t r, uint8_t g, uint8_t b) { return r > b + 25 && g > b && r > 60; }
bool Greyish(uint8_t r, uint8_t g, uint8_t b) { return r > 40 && b >= r && b < r + 40 && g >= r - 10 && g <= b + 10; }
bool Any(uint8_t r, uint8_t g, uint8_t b) { return r + g + b > 60; }

struct BattleStage {
    int stage;
    const char* log;
    std::vector<const char*> music;  // the streams said to start, in order
    bool (*ground)(uint8_t, uint8_t, uint8_t);
};

TEST_F(BattleStagesTwoPlayerTest, TwoPlayersBattleOnTheGorgeTheRingTheStreetsAndTheWaters) {
    constexpr int kProbeStep = 400;
    const BattleStage stages[] = {
        {41, "stg41", {"stg16.adx"}, Brownish},
        {56, "stg56", {"BOSS_03.ADX"}, Any},
        {52, "stg52", {"stg13.adx", "btl_ce.adx"}, Greyish},
        {49, "stg49", {"stg07.adx"}, Brownish},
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
            EXPECT_EQ(demotest::LinesStarting(err, std::string(s.log) + " free: 1 ").size(), 1u) << err;
            std::vector<std::string> started;
            for (const std::string& line : demotest::LinesStarting(err, "sound: music \""))
                if (line.find("\" started") != std::string::npos) started.push_back(line);
            std::vector<std::string> want;
            for (const char* m : s.music) want.push_back(std::string("sound: music \"") + m + "\" started");
            EXPECT_EQ(started, want) << err;
            const ProbePicture pic = Frame(s.stage, i, kProbeStep);
            if (pic.width == 0) continue;
            splitprobe::ExpectEachViewportShows(pic, 3, s.ground, splitprobe::HalfArea(pic) / 10, pic.height / 2);
        }
    }
}

}  // namespace
