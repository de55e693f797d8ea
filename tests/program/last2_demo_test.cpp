// The sample tree's second final boss arena as the user sees it: its demo
// ("demo:boss_last2", "demo66.bin", the hero's super form) run as a whole
// program twice side by side. The fixture builder wrote stage 66's files; the
// boss appears with its caption and gauge among the stars, fires a volley of
// nine bombs, the hero dashes into the open weak point (the boss takes the
// hit, state 3, and waits, state 1), the fade hands the fight to the rival
// (the players' manager's states 1, 2, 3 and back to 0) and the hero keeps no
// ring. The two exit reports agree and leave no block held; the probed
// frames show the stars and the bombs.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_boss_golem.h"
#include "tools/fixture/sample_stage66.h"
#include "tools/fixture/sample_stage66_attack.h"

namespace {

constexpr int kLast2RunFrames = 1500;
// The probed steps: the appearance (caption and gauge), the volley in the
// air as the hero dashes, and the rival's turn after the hand-over.
constexpr int kLast2IntroStep = 200;
constexpr int kLast2VolleyStep = 722;
constexpr int kLast2RivalStep = 1300;
constexpr int kLast2Width = 853, kLast2Height = 480;

bool Last2Near(uint8_t v, int want, int tolerance) { return std::abs(int(v) - want) <= tolerance; }

// A star: the white of "hikari" (drawn over the backdrop's dark blue).
bool Last2Star(uint8_t r, uint8_t g, uint8_t b) { return r >= 200 && g >= 200 && b >= 200; }
// A bomb: the attack models' orange, lit (red above green above blue).
bool Last2Bomb(uint8_t r, uint8_t g, uint8_t b) {
    const uint32_t c = fixture::kBoss66BombColour;
    const int cr = int(c >> 16 & 0xFF), cg = int(c >> 8 & 0xFF);
    return r > 120 && b < 90 && r > g + 40 && std::abs(int(g) * cr - cg * int(r)) < 40 * int(r);
}
// The power gauge's bar, and the caption's glyphs drawn over the boss in the
// gauge's texture colour.
bool Last2Gauge(uint8_t r, uint8_t g, uint8_t b) {
    const uint32_t c = fixture::kGolemGaugeColour;
    return Last2Near(r, int((c >> 16) & 0xFF), 12) && Last2Near(g, int((c >> 8) & 0xFF), 12) &&
           Last2Near(b, int(c & 0xFF), 12);
}

// The numbers the debug output said after `prefix` ("boss_last2: boss state "),
// in order.
std::vector<int> Said(const std::string& err, const std::string& prefix) {
    std::vector<int> out;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(std::atoi(line.c_str() + prefix.size()));
    return out;
}

// The field `name` of the exit report ("rings=").
std::string ReportField(const std::string& report, const std::string& name) {
    const size_t at = report.find(" " + name);
    if (at == std::string::npos) return "";
    const size_t from = at + 1 + name.size();
    return report.substr(from, report.find(' ', from) - from);
}

// A file the builder wrote (the camera set of a stage without cameras is empty).
bool FileThere(const std::string& path) {
    struct stat s {};
    return stat(path.c_str(), &s) == 0;
}

class Last2DemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(66, run, step); }
};

TEST_F(Last2DemoTest, TheHeroStrikesTheWeakPointAndTheFadeBringsTheRivalIn) {
    // The fixture builder wrote stage 66 into the tree.
    const std::string data = games_[0] + "/resource/gd_PC/";
    for (const char* file :
         {"stg66_light.bin", "ADX/boss_07.adx", "se_ac_lb2.mlt", "demo66.bin", "camset0066.bin", "Message/mh0066e.prs",
          "prs/bgtex_space0.pak", "prs/hikari.pak", "prs/modeltex_bosslast2.pak", "prs/efftex_bosslast2.pak",
          "prs/titletex_bosslast2.pak", "prs/efftex2_bosslast1.pak"})
        EXPECT_TRUE(FileThere(data + file)) << file;

    const std::vector<int> steps = {kLast2IntroStep, kLast2VolleyStep, kLast2RivalStep};
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:boss_last2", AfterLogos(kLast2RunFrames), steps, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_EQ(reports[0].rfind("window=0 frames=" + AfterLogos(kLast2RunFrames) + " blocks=0 ", 0), 0u) << reports[0];
    // The hero handed the fight over: he keeps no ring.
    EXPECT_EQ(ReportField(reports[0], "rings="), "0") << reports[0];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(demotest::LinesStarting(errs[i], "sound: music \"boss_07.adx\" started").size(), 1u) << errs[i];
        EXPECT_EQ(errs[i].find("no boss: the arena runs"), std::string::npos);
        // The boss: its appearance, the choice, the 9-bomb volley, the hit and
        // the wait for the hand-over.
        const std::vector<int> boss = Said(errs[i], "boss_last2: boss state ");
        const std::vector<int> wantBoss = {0, 2, 5, 3, 1};
        EXPECT_TRUE(boss.size() >= wantBoss.size() && std::equal(wantBoss.begin(), wantBoss.end(), boss.begin()))
            << errs[i];
        // The manager: play, then out, in, settle and play again.
        const std::vector<int> manager = Said(errs[i], "boss_last2: players' manager state ");
        const std::vector<int> wantManager = {0, 1, 2, 3, 0};
        EXPECT_TRUE(manager.size() >= wantManager.size() &&
                    std::equal(wantManager.begin(), wantManager.end(), manager.begin()))
            << errs[i];
        // The weak point was struck (state 5) while open.
        const std::vector<int> weak = Said(errs[i], "boss_last2: weak point state ");
        EXPECT_NE(std::find(weak.begin(), weak.end(), 5), weak.end()) << errs[i];
    }

    const int w = kLast2Width, h = kLast2Height;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The appearance: stars, the caption and the gauge.
        const ProbePicture intro = Frame(i, kLast2IntroStep);
        ASSERT_EQ(intro.width, w);
        EXPECT_GT(intro.Count(0, 0, w, h, Last2Star), 30);
        // The gauge at the top right, the caption's glyphs in the middle.
        EXPECT_GT(intro.Count(w * 2 / 3, 0, w, h / 6, Last2Gauge), 1500);
        EXPECT_GT(intro.Count(w / 3, h / 4, w * 2 / 3, h / 2, Last2Gauge), 1000);
        // The volley in the air among the stars.
        const ProbePicture volley = Frame(i, kLast2VolleyStep);
        ASSERT_EQ(volley.width, w);
        EXPECT_GT(volley.Count(0, 0, w, h, Last2Bomb), 200);
        EXPECT_GT(volley.Count(0, 0, w, h, Last2Star), 30);
        // The rival's turn: still the stars.
        const ProbePicture rival = Frame(i, kLast2RivalStep);
        ASSERT_EQ(rival.width, w);
        EXPECT_GT(rival.Count(0, 0, w, h, Last2Star), 30);
    }
}

}  // namespace
