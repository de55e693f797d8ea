// The sample tree's first final boss arena as the user sees it: its demo
// ("demo:boss_last1", "demo65.bin", the hero) run as a whole program twice
// side by side. The boss's intro shows its caption and gauge over the water;
// then the hero runs at the boss, and its turning body throws him back with a
// flash; the boss turns after him round the ring, breathes, and the hero rides
// the current (action 71). The two exit reports agree and leave no block
// held; the probed frames show the water throughout, the body and the flash.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_boss_golem.h"
#include "tools/fixture/sample_stage65.h"
#include "tools/fixture/sample_stage65_body.h"

namespace {

constexpr int kLast1RunFrames = 2600;
constexpr int kLast1IntroStep = 200;
constexpr int kLast1Width = 853, kLast1Height = 480;

bool Last1Near(uint8_t v, int want, int tolerance) { return std::abs(int(v) - want) <= tolerance; }

// The boss's body (the sample tree's body block), lit by the arena's lights:
// its green above its red and blue in the sample's proportions.
bool Last1Body(uint8_t r, uint8_t g, uint8_t b) {
    const uint8_t* c = fixture::kBoss65BodyColour;
    return g > r && g > b && std::abs(int(r) * c[1] - int(c[0]) * g) < 25 * g &&
           std::abs(int(b) * c[1] - int(c[2]) * g) < 25 * g;
}
// The water: one of "watertex_bosslast1"'s sixteen blues (blue 224, red 16k,
// green 255 - 12k).
bool Last1Water(uint8_t r, uint8_t g, uint8_t b) {
    return Last1Near(b, 224, 10) && std::abs(int(g) - (255 - int(r) * 12 / 16)) < 14;
}
// The flash: one of "efftex2_bosslast1"'s first eight colours (red 40 + 15k,
// green 250 - 15k, blue 0xC0 or 0x30 by k's parity).
bool Last1Flash(uint8_t r, uint8_t g, uint8_t b) {
    for (int k = 0; k < 8; ++k) {
        const uint32_t c = fixture::Stage65Effect2Colour(k);
        if (Last1Near(r, int(c >> 16 & 0xFF), 8) && Last1Near(g, int(c >> 8 & 0xFF), 8) &&
            Last1Near(b, int(c & 0xFF), 8))
            return true;
    }
    return false;
}
// The power gauge's bar and the caption's white glyphs.
bool Last1Gauge(uint8_t r, uint8_t g, uint8_t b) {
    const uint32_t c = fixture::kGolemGaugeColour;
    return Last1Near(r, int((c >> 16) & 0xFF), 12) && Last1Near(g, int((c >> 8) & 0xFF), 12) &&
           Last1Near(b, int(c & 0xFF), 12);
}
bool Last1Caption(uint8_t r, uint8_t g, uint8_t b) { return r >= 240 && g >= 240 && b >= 240; }

std::vector<int> Last1Actions(const std::string& report) {
    std::vector<int> out;
    const size_t at = report.find(" actions=");
    if (at == std::string::npos) return out;
    std::istringstream in(report.substr(at + 9, report.find(' ', at + 9) - at - 9));
    for (std::string item; std::getline(in, item, ',');) out.push_back(std::atoi(item.c_str()));
    return out;
}

class Last1DemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(65, run, step); }
};

TEST_F(Last1DemoTest, TheBossStandsInItsWaterAndTurnsAfterTheHero) {
    // The steps probed: the intro, the flash, then steps of the fight.
    std::vector<int> steps = {kLast1IntroStep, fixture::kStage65FlashStep};
    for (int s = fixture::kStage65FightFirstStep; s <= fixture::kStage65FightLastStep;
         s += fixture::kStage65FightStepEvery)
        steps.push_back(s);
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:boss_last1", AfterLogos(kLast1RunFrames), steps, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_EQ(reports[0].rfind("window=0 frames=" + AfterLogos(kLast1RunFrames) + " blocks=0 ", 0), 0u) << reports[0];
    // The hero stands, runs and is thrown back, and rides the breath's
    // current (action 71); he never falls through the ring (no miss action).
    const std::vector<int> actions = Last1Actions(reports[0]);
    EXPECT_FALSE(actions.empty()) << reports[0];
    EXPECT_NE(std::find(actions.begin(), actions.end(), 71), actions.end()) << reports[0];
    EXPECT_EQ(std::find(actions.begin(), actions.end(), 57), actions.end()) << reports[0];
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(demotest::LinesStarting(errs[i], "sound: music \"boss_06.adx\" started").size(), 1u) << errs[i];
        EXPECT_EQ(errs[i].find("no boss, the arena runs"), std::string::npos);
    }

    const int w = kLast1Width, h = kLast1Height;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture intro = Frame(i, kLast1IntroStep);
        ASSERT_EQ(intro.width, w);
        // The intro: the water, the caption and the gauge.
        EXPECT_GT(intro.Count(0, 0, w, h, Last1Water), 100000);
        EXPECT_GT(intro.Count(0, 0, w, h, Last1Gauge), 500);
        EXPECT_GT(intro.Count(0, 0, w, h, Last1Caption), 100);
        EXPECT_LT(intro.Count(0, 0, w, h, Last1Flash), 50);
        // The flash where the body threw the hero back, in front of the
        // camera behind him.
        const ProbePicture flash = Frame(i, fixture::kStage65FlashStep);
        ASSERT_EQ(flash.width, w);
        EXPECT_GT(flash.Count(0, 0, w, h, Last1Flash), 1000);
        // The fight: the water on every frame, the body on some as the
        // camera follows the hero round it.
        int body = 0;
        for (size_t k = 2; k < steps.size(); ++k) {
            const ProbePicture f = Frame(i, steps[k]);
            ASSERT_EQ(f.width, w) << steps[k];
            EXPECT_GT(f.Count(0, 0, w, h, Last1Water), 100000) << steps[k];
            body = std::max(body, f.Count(0, 0, w, h, Last1Body));
        }
        EXPECT_GT(body, 10000);
    }
}

}  // namespace
