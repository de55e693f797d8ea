// The sample tree's stage 26 as the user sees it: the digger's demo
// ("demo:stg26:c4", "demo26.bin") run as a whole program twice side by side.
// He walks out beside the robots' loop ahead of robot 0 and waits until its
// searchlight catches him (the radar's tint turns red), steps back into the
// dark spot (the robot loses him and patrols on: the tint turns green while
// it is near), then walks on into the warp volume, which takes him to its
// destination. The two exit reports agree and leave no block held.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage26.h"

namespace {

const int kStage26RunFrames = fixture::kStage26DemoFrames + 200;
// The probed stage steps: setting out (robot 0 ahead over the floor, the
// green TORCH and the red pot's flames beside the way), walking out (no robot
// near: no tint), pursued just
// before he steps back, hidden in the dark spot with the robot patrolling
// near, and at the warp's destination.
constexpr int kStage26SightStep = 150, kStage26WalkStep = 300, kStage26PursuedStep = 820, kStage26HiddenStep = 840,
              kStage26ArrivedStep = 1400;

// The scene above the HUD's bottom label: its mean colour.
struct Stage26DemoMean {
    int r = 0, g = 0, b = 0;
};
Stage26DemoMean SceneMean(const ProbePicture& p) {
    long sum[3] = {0, 0, 0};
    long n = 0;
    for (int y = 100; y < 160; y += 2)
        for (int x = p.width * 3 / 8; x < p.width * 15 / 16; x += 4) {
            const uint8_t* c = p.At(x, y);
            for (int k = 0; k < 3; ++k) sum[k] += c[k];
            ++n;
        }
    return {int(sum[0] / n), int(sum[1] / n), int(sum[2] / n)};
}

class Stage26DemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(26, run, step); }
};

TEST_F(Stage26DemoTest, TheDiggerIsCaughtHidesInTheDarkAndWarpsAway) {
    const std::vector<int> probes = {kStage26SightStep, kStage26WalkStep, kStage26PursuedStep, kStage26HiddenStep,
                                     kStage26ArrivedStep};
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg26:c4", AfterLogos(kStage26RunFrames), probes, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage26RunFrames) + " blocks=0 ", 0), 0u) << report;
    // He stands where the warp volume sends him.
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(demotest::ReportedPlayer0(report, &x, &y, &z)) << report;
    EXPECT_NEAR(x, fixture::kStage26DemoWarpTo[0], 0.5f) << report;
    EXPECT_NEAR(y, fixture::kStage26DemoWarpTo[1], 0.5f) << report;
    EXPECT_NEAR(z, fixture::kStage26DemoWarpTo[2], 0.5f) << report;

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg26 init: 1 ").size(), 1u) << errs[i];
        // Robot 0 pursues him once; losing him in the dark, it raises no alarm.
        EXPECT_EQ(demotest::LinesStarting(errs[i], "ObjectRobotExec: robot 0 pursues the player").size(), 1u)
            << errs[i];
        EXPECT_TRUE(demotest::LinesStarting(errs[i], "ObjectRobotExec: robot 1 ").empty()) << errs[i];
        EXPECT_EQ(errs[i].find("raises the alarm"), std::string::npos) << errs[i];
        // Setting out: above the horizon the robot (its lit grey-blue body)
        // and the green and red flames over their packs' colours.
        const ProbePicture sight = Frame(i, kStage26SightStep);
        auto near = [](int r, int g, int b, int tr, int tg, int tb, int tolerance) {
            return std::abs(r - tr) <= tolerance && std::abs(g - tg) <= tolerance && std::abs(b - tb) <= tolerance;
        };
        const int top = sight.height * 230 / 480;
        EXPECT_GE(sight.Count(0, 0, sight.width, top,
                              [&](uint8_t r, uint8_t g, uint8_t b) { return near(r, g, b, 62, 70, 88, 15); }),
                  50);
        EXPECT_GE(sight.Count(0, 0, sight.width, top,
                              [&](uint8_t r, uint8_t g, uint8_t b) { return near(r, g, b, 128, 255, 192, 20); }),
                  100);
        EXPECT_GE(sight.Count(0, 0, sight.width, top,
                              [&](uint8_t r, uint8_t g, uint8_t b) { return near(r, g, b, 255, 128, 64, 20); }),
                  100);
        // Walking out, far from both robots: no tint over the dark.
        const Stage26DemoMean walk = SceneMean(Frame(i, kStage26WalkStep));
        EXPECT_LE(walk.r + walk.g + walk.b, 12) << walk.r << " " << walk.g << " " << walk.b;
        // Pursued: the radar's red.
        const Stage26DemoMean pursued = SceneMean(Frame(i, kStage26PursuedStep));
        EXPECT_GE(pursued.r, 15) << pursued.r << " " << pursued.g << " " << pursued.b;
        EXPECT_GT(pursued.r, 3 * pursued.g) << pursued.r << " " << pursued.g << " " << pursued.b;
        // Hidden, the robot patrolling near: the radar's green.
        const Stage26DemoMean hidden = SceneMean(Frame(i, kStage26HiddenStep));
        EXPECT_GE(hidden.g, 15) << hidden.r << " " << hidden.g << " " << hidden.b;
        EXPECT_GT(hidden.g, 3 * hidden.r) << hidden.r << " " << hidden.g << " " << hidden.b;
    }
}

}  // namespace
