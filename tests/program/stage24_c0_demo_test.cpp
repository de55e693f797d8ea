// The sample tree's stage 24 from the hero's own demo ("demo:stg24:c0:own",
// "demo24_c0.bin") run as a whole program twice side by side: he walks from
// the start toward -x, kicks the CAMV standing on his lane (its head breaks
// off: +20), walks on past it, kicks the dynamite of the hatches' group (it
// goes off: +100; both beside his rings' 10 each, and both hatches blow
// open), walks into the WIND2 box and rides it up, above the box's top. Each
// event is said once in the debug output; the two exit reports agree and
// leave no block held.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage24.h"
#include "tools/fixture/sample_stage24_hatches.h"

namespace {

// The demo's frames after the logos before the stage's first step.
constexpr int kStage24OwnDemoLeadIn = 62;

class Stage24OwnDemoTest : public demotest::TwinDemoTest {};

TEST_F(Stage24OwnDemoTest, TheHeroBreaksACameraBlowsAHatchAndRidesAnUpdraft) {
    const int frames = kStage24OwnDemoLeadIn + fixture::kStage24HeroDemoFrames;
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg24:c0:own", AfterLogos(frames), {}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(frames) + " blocks=0 ", 0), 0u) << report;
    // The dynamite's 100 and the camera's 20 beside the rings' 10 each.
    const size_t at = report.find(" score="), rings = report.find(" rings=");
    ASSERT_NE(at, std::string::npos) << report;
    ASSERT_NE(rings, std::string::npos) << report;
    EXPECT_EQ(std::stoi(report.substr(at + 7)), 10 * std::stoi(report.substr(rings + 7)) + 100 + 20) << report;
    // Lifted above the box's top (90 above the floor) by the updraft.
    const size_t high = report.find(" highest=");
    ASSERT_NE(high, std::string::npos) << report;
    EXPECT_GT(std::stof(report.substr(high + 9)), fixture::kStage24HallY + 60.0f) << report;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        for (const char* said :
             {"a security camera's head breaks off", "stg24: a hatch blows open", "stg24: player 0 rides an updraft"})
            EXPECT_EQ(demotest::LinesStarting(errs[i], said).size(), 1u) << said << "\n" << errs[i];
    }
}

}  // namespace
