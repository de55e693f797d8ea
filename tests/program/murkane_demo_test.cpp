// The sample tree's ghost arena as the user sees it: its demo
// ("demo:boss_murk:c4", "demo63.bin", the digger) run as a whole program
// twice side by side. The boss's intro ends after 360 frames; it drifts,
// throws its volley, lands and sweeps the floor with fire (the arena says the
// boss's states 0, 1, 4 and 6, once each and in that order). The two exit
// reports agree and leave no block held; the probed frames show the boss's
// body with the caption and the gauge in the intro, and the sweep's flames.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_boss_golem.h"
#include "tools/fixture/sample_stage63_boss.h"

namespace {

// Frames of the run after the logos: the front end, the stage's start and
// the boss's frames up to its sweep (its state 6 comes after 1,255 of them).
constexpr int kMurkaneRunFrames = 1900;
// The probed steps of the stage: in the intro, and in the sweep.
constexpr int kMurkaneIntroStep = 200;
constexpr int kMurkaneSweepStep = 1400;
constexpr int kMurkaneWidth = 853, kMurkaneHeight = 480;

// The boss's body (the sample tree's pale block) as the intro shows it.
bool MurkaneBossBody(uint8_t r, uint8_t g, uint8_t b) {
    const int br = fixture::kBoss63BodyColour[0], bg = fixture::kBoss63BodyColour[1],
              bb = fixture::kBoss63BodyColour[2];
    return std::abs(int(r) - br) < 12 && std::abs(int(g) - bg) < 12 && std::abs(int(b) - bb) < 12;
}
// The power gauge's bar ("boss_pwguage_tex", one blue).
bool MurkaneGauge(uint8_t r, uint8_t g, uint8_t b) {
    const uint32_t c = fixture::kGolemGaugeColour;
    return std::abs(int(r) - int((c >> 16) & 0xFF)) < 12 && std::abs(int(g) - int((c >> 8) & 0xFF)) < 12 &&
           std::abs(int(b) - int(c & 0xFF)) < 12;
}
// The caption's white glyphs.
bool MurkaneCaption(uint8_t r, uint8_t g, uint8_t b) { return r >= 240 && g >= 240 && b >= 240; }
// The fire columns' flames, added over the scene: the cyan of their blue
// ("efftex_bossbogy"'s columns) brightened, short of white (the caption's).
bool MurkaneFlame(uint8_t r, uint8_t g, uint8_t b) { return g >= 235 && b >= 235 && r >= 80 && r < 235; }

class MurkaneDemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(63, run, step); }
};

TEST_F(MurkaneDemoTest, TheBossDriftsThrowsItsVolleyAndSweepsWithFire) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:boss_murk:c4", AfterLogos(kMurkaneRunFrames),
                                    {kMurkaneIntroStep, kMurkaneSweepStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_EQ(reports[0].rfind("window=0 frames=" + AfterLogos(kMurkaneRunFrames) + " blocks=0 ", 0), 0u) << reports[0];

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The intro's 360 frames, then the drift; the volley and the sweep.
        // The sweep's fire may cost the standing digger his life: the stage
        // starts again (and the boss with it) after the sweep's probe; what
        // follows is the next try's.
        const std::string intro = "boss_murk: the boss enters state 0 after 0 frames";
        const std::string drift = "boss_murk: the boss enters state 1 after 360 frames";
        const size_t first = errs[i].find(intro);
        ASSERT_NE(first, std::string::npos) << errs[i];
        const size_t again = errs[i].find(intro, first + intro.size());
        const std::string err = errs[i].substr(0, again);
        ASSERT_EQ(demotest::LinesStarting(err, intro).size(), 1u) << err;
        ASSERT_EQ(demotest::LinesStarting(err, drift).size(), 1u) << err;
        ASSERT_EQ(demotest::LinesStarting(err, "boss_murk: the boss enters state 1 ").size(), 1u) << err;
        ASSERT_EQ(demotest::LinesStarting(err, "boss_murk: the boss enters state 4 ").size(), 1u) << err;
        ASSERT_EQ(demotest::LinesStarting(err, "boss_murk: the boss enters state 6 ").size(), 1u) << err;
        const size_t at0 = err.find(intro), at1 = err.find(drift);
        const size_t at4 = err.find("boss_murk: the boss enters state 4 ");
        const size_t at6 = err.find("boss_murk: the boss enters state 6 ");
        EXPECT_LT(at0, at1);
        EXPECT_LT(at1, at4);
        EXPECT_LT(at4, at6);
        // The sweep's probe comes after the sweep began.
        const size_t sweepProbe = err.find("play probe: stage 63 step " + std::to_string(kMurkaneSweepStep) + " ");
        ASSERT_NE(sweepProbe, std::string::npos) << err;
        EXPECT_GT(sweepProbe, at6);
        EXPECT_EQ(demotest::LinesStarting(err, "sound: music \"boss_02a.adx\" started").size(), 1u) << err;
    }

    const int w = kMurkaneWidth, h = kMurkaneHeight;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture intro = Frame(i, kMurkaneIntroStep);
        const ProbePicture sweep = Frame(i, kMurkaneSweepStep);
        if (intro.width == 0 || sweep.width == 0) continue;
        ASSERT_EQ(intro.width, w);
        // The intro: the boss in front of the camera, its caption and gauge.
        EXPECT_GT(intro.Count(0, 0, w, h, MurkaneBossBody), 20000);
        EXPECT_GT(intro.Count(0, 0, w, h, MurkaneGauge), 500);
        EXPECT_GT(intro.Count(w / 4, h / 4, 3 * w / 4, 3 * h / 4, MurkaneCaption), 100);
        EXPECT_LT(intro.Count(0, 0, w, h, MurkaneFlame), 50);
        // The sweep: its fire columns burn.
        EXPECT_GT(sweep.Count(0, 0, w, h, MurkaneFlame), 5000);
        EXPECT_GT(sweep.Count(0, 0, w, h, MurkaneGauge), 500);
    }
}

}  // namespace
