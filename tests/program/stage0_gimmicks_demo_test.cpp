// The rival's own demo of the sample stage through its corner of gimmicks
// ("demo:stg00:c1:own", "demo00_c1.bin"), run as a whole program twice side
// by side: he takes his melody at the upgrade pedestal, switches slot 3 of
// the eight-slot pedestal on (action 45), the warp hole opens under him,
// pulls him in and puts him out at its far end; he stands on the missile
// launcher's pad, the missile flies to its target and signals the cage of its
// channel; then he touches the rocket's seat and rides it to its target
// point, where it lets him go and he drops to the floor. The two exit reports
// agree and leave no block held; the probed frames show the hole's field
// round him, and from the pad the iron balls ahead and the lens flare of the
// light low over the horizon. Runs the built program and the fixture
// builder (paths in KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/common_effect_textures.h"
#include "tools/fixture/sample_stage0_gimmicks.h"
#include "tools/fixture/sample_stage0_rival.h"

namespace {

int GimmickDemoSteps() {
    int steps = 0;
    for (const fixture::DemoStretch& s : fixture::Stage0RivalDemoStretches()) steps += s.steps;
    return steps;
}

// The steps probed: standing on the hole's far end just after it let him out
// (its field about him), and on the pad looking east at the iron balls and
// the flare's light.
constexpr int kFieldStep = 700, kPadStep = 840;

std::vector<int> GimmickReportActions(const std::string& report) {
    std::vector<int> out;
    const size_t at = report.find(" actions=");
    if (at == std::string::npos) return out;
    std::istringstream in(report.substr(at + 9, report.find(' ', at + 9) - at - 9));
    for (std::string item; std::getline(in, item, ',');) out.push_back(std::atoi(item.c_str()));
    return out;
}

class Stage0GimmicksDemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(0, run, step); }
};

TEST_F(Stage0GimmicksDemoTest, TheRivalSwitchesTheSlotWarpsLaunchesTheMissileAndRidesTheRocket) {
    const int runFrames = GimmickDemoSteps() + 60;
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg00:c1:own", AfterLogos(runFrames), {kFieldStep, kPadStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(runFrames) + " blocks=0 ", 0), 0u) << report;

    // The actions: the switching action 45 at the pedestal; then the warp
    // hole's request 9 holds him (the held pose, 18) until its request 15
    // stands him at end B (0); later the rocket's request 9 holds him on its
    // seat and its release lets him go (standing or falling, not held).
    const std::vector<int> actions = GimmickReportActions(report);
    const auto flute = std::find(actions.begin(), actions.end(), 45);
    ASSERT_NE(flute, actions.end()) << report;
    const auto warp = std::find(flute, actions.end(), 18);
    ASSERT_NE(warp, actions.end()) << report;
    const auto out = std::find(warp, actions.end(), 0);
    ASSERT_NE(out, actions.end()) << report;
    const auto ride = std::find(out, actions.end(), 18);
    ASSERT_NE(ride, actions.end()) << report;
    EXPECT_NE(std::find(ride, actions.end(), 0), actions.end()) << report;
    EXPECT_NE(actions.back(), 18) << report;

    // Carried to the rocket's target: he ends on the floor below it, having
    // been higher than any jump of his takes him from the floor.
    float x = 0, y = 0, z = 0, highest = 0;
    const size_t at = report.find(" player0=");
    ASSERT_NE(at, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + at, " player0=%f,%f,%f highest=%f", &x, &y, &z, &highest), 4) << report;
    const float* target = fixture::kStage0GimmickRocketTarget;
    EXPECT_LT(std::hypot(x - target[0], z - target[2]), 20.0f) << report;
    EXPECT_NEAR(y, 0.0f, 0.5f) << report;
    EXPECT_GT(highest, target[1] - 10.0f) << report;

    // The debug output: the slot switched on once, the cage of the missile's
    // channel signalled once, the rider (player 0) let go by the rocket once.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string> slots = demotest::LinesStarting(errs[i], "pedestal: slot ");
        ASSERT_EQ(slots.size(), 1u) << errs[i];
        EXPECT_EQ(slots[0], "pedestal: slot " + std::to_string(fixture::kStage0GimmickSlot) + " on");
        const std::vector<std::string> cages = demotest::LinesStarting(errs[i], "cage: signal on channel ");
        ASSERT_EQ(cages.size(), 1u) << errs[i];
        EXPECT_EQ(cages[0].rfind("cage: signal on channel " + std::to_string(fixture::kStage0GimmickChannel) + ";", 0),
                  0u)
            << cages[0];
        EXPECT_EQ(demotest::LinesStarting(errs[i], "rocket: rider "),
                  std::vector<std::string>{"rocket: rider 0 released"})
            << errs[i];
    }

    // The pictures. The hole's field: the additive sparkles of the common
    // effect texture the holes draw with, seen against the black above the
    // horizon (the floor's far edge) round him. The iron balls: dark blocks
    // (their sample colours, lit) at the horizon ahead of him.
    const uint32_t spark = fixture::CommonEffectTextureColour("sikake_37_32");
    ASSERT_NE(spark, 0u);
    const int sr = int(spark >> 16 & 0xFF), sg = int(spark >> 8 & 0xFF), sb = int(spark & 0xFF);
    ASSERT_GT(sr, sb + 40);
    ASSERT_GT(sg, sb + 40);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture field = Frame(i, kFieldStep);
        if (field.width == 0) continue;
        ASSERT_EQ(field.width, 853);
        ASSERT_EQ(field.height, 480);
        EXPECT_GT(field.Count(0, 0, 853, 180,
                              [](uint8_t r, uint8_t g, uint8_t b) { return r > 150 && g > 150 && b + 40 < r; }),
                  200);
        const ProbePicture pad = Frame(i, kPadStep);
        if (pad.width == 0) continue;
        EXPECT_GT(pad.Count(440, 150, 640, 245,
                            [](uint8_t r, uint8_t g, uint8_t b) {
                                const int m = std::max({int(r), int(g), int(b)});
                                return m >= 12 && m < 90;
                            }),
                  2000);
        // The flare: its warm frames added over the black above the horizon,
        // right of the middle where the light lies, covering much of it.
        EXPECT_GT(pad.Count(390, 0, 630, 120, [](uint8_t r, uint8_t, uint8_t b) { return r > 60 && r > b + 20; }),
                  10000);
    }
}

}  // namespace
