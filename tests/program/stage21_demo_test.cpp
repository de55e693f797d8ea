// The sample tree's stage 21 as the user sees it: the walker's own demo
// ("demo:stg21:c7:own", "demo21_c7.bin") run as a whole program twice side by
// side, headless. He locks onto the two charges ahead and fires: both blow
// (100 each), the blast fills the sky ahead, the charges are gone and the
// pillar of their group, standing beside the way, falls out of the view; the
// flowing sand under him changes its picture as the frames go. Then he walks
// on over the swinging platform and onto the turntable: the stage says each
// ride once. The two exit reports agree and leave no block held.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage21.h"

namespace {

const int kStage21RunFrames = fixture::kStage21WalkerDemoFrames + 60;
// Standing before the shot; the blast just after the shot; the sand a few
// frames on; and well after, the charges gone and the pillar down.
const int kStage21BeforeStep = fixture::kStage21WalkerDemoShot - 5;
const int kStage21BlastStep = fixture::kStage21WalkerDemoShot + 50;
const int kStage21SandStep = fixture::kStage21WalkerDemoShot + 70;
const int kStage21AfterStep = fixture::kStage21WalkerDemoShot + 190;

class Stage21DemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(21, run, step); }
};

// The view's regions: the sky ahead (right of the HUD, above the horizon),
// the charges ahead on the horizon, the pillar's place at the left edge and
// the sand round the walker's feet.
bool Lit(int r, int g, int b) { return r + g + b > 60; }
bool Reddish(int r, int g, int b) { return r > g + 80 && r > b + 80; }

struct Stage21Mean {
    int r = 0, g = 0, b = 0;
};
Stage21Mean SandMean(const ProbePicture& p) {
    long s[3] = {0, 0, 0}, n = 0;
    for (int y = p.height * 62 / 100; y < p.height * 72 / 100; y += 2)
        for (int x = p.width * 10 / 100; x < p.width * 30 / 100; x += 2) {
            const uint8_t* c = p.At(x, y);
            for (int k = 0; k < 3; ++k) s[k] += c[k];
            ++n;
        }
    return {int(s[0] / n), int(s[1] / n), int(s[2] / n)};
}

TEST_F(Stage21DemoTest, TheWalkerBlowsBothChargesAndThePillarFalls) {
    const std::vector<int> probes = {kStage21BeforeStep, kStage21BlastStep, kStage21SandStep, kStage21AfterStep};
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg21:c7:own", AfterLogos(kStage21RunFrames), probes, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage21RunFrames) + " blocks=0 ", 0), 0u) << report;
    // Two charges of 100 each.
    EXPECT_NE(report.find(" score=200 "), std::string::npos) << report;
    // He ends on the turntable (twice the model's 100 half size), carried
    // round on its top.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    ASSERT_TRUE(demotest::ReportedPlayer0(report, &x, &y, &z)) << report;
    EXPECT_LE(std::abs(x - fixture::kSampleStage21TurntableAt[0]), 200.0f) << report;
    EXPECT_LE(std::abs(z - fixture::kSampleStage21TurntableAt[2]), 200.0f) << report;
    EXPECT_NEAR(y, fixture::kSampleStage21TurntableAt[1], 0.5f) << report;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg21 init: 21 Extras").size(), 1u) << errs[i];
        // He rode the swinging platform and the turntable, each said once.
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg21: player 0 rides a swinging platform").size(), 1u);
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg21: player 0 rides the turntable").size(), 1u);
        const ProbePicture before = Frame(i, kStage21BeforeStep), blast = Frame(i, kStage21BlastStep);
        const ProbePicture sand = Frame(i, kStage21SandStep), after = Frame(i, kStage21AfterStep);
        const int w = before.width, h = before.height;
        ASSERT_GT(w, 0);
        const int horizon = h * 34 / 100;
        // The sky ahead (left of the lamp beside the way) is dark before the
        // shot and filled by the blast.
        EXPECT_LT(before.Count(w * 42 / 100, h * 18 / 100, w * 68 / 100, horizon - 5, Lit), 200);
        EXPECT_GT(blast.Count(w * 42 / 100, h * 18 / 100, w * 68 / 100, horizon - 5, Lit), 5000);
        // The charges ahead on the horizon, then gone.
        const int cy0 = horizon - h * 2 / 100, cy1 = horizon + h * 10 / 100;
        EXPECT_GT(before.Count(w * 40 / 100, cy0, w * 66 / 100, cy1, Reddish), 300);
        EXPECT_LT(after.Count(w * 40 / 100, cy0, w * 66 / 100, cy1, Reddish), 20);
        // The pillar stands at the left edge above the horizon, then is down.
        const int standing = before.Count(0, h * 5 / 100, w * 8 / 100, horizon - 5, Lit);
        const int down = after.Count(0, h * 5 / 100, w * 8 / 100, horizon - 5, Lit);
        EXPECT_GT(standing, 2000);
        EXPECT_LT(down, standing / 2) << standing;
        // The sand under him shows another picture 20 frames on.
        const Stage21Mean a = SandMean(blast), b = SandMean(sand);
        EXPECT_GT(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 60)
            << a.r << "," << a.g << "," << a.b << " " << b.r << "," << b.g << "," << b.b;
    }
}

}  // namespace
