// The sample tree's stage 37 as the user sees it with the bat: its demo
// ("demo:stg37:c5", "demo37.bin") run as a whole program twice side by side.
// She starts over the hall's clear switch and drops onto its button: the
// ending takes her pad, and 720 frames after the press the section ends.
// The two exit reports agree and leave no block held; she ends where she
// stood, on the switch.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage37.h"

namespace {

const int kStage37RunFrames = fixture::kStage37DemoFrames + 60;

int Stage37Field(const std::string& report, const char* key) {
    const size_t at = report.find(key);
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + std::string(key).size());
}

class Stage37DemoTest : public demotest::TwinDemoTest {};

TEST_F(Stage37DemoTest, TheBatPressesTheClearSwitchAndTheSectionEnds) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg37:c5", AfterLogos(kStage37RunFrames), {}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage37RunFrames) + " blocks=0 ", 0), 0u) << report;
    // The section ended, more than the ending's 720 frames into the stage.
    EXPECT_GT(Stage37Field(report, " ended="), 720) << report;
    float x = 0, y = 0, z = 0;
    const size_t endAt = report.find(" at=");
    ASSERT_NE(endAt, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + endAt, " at=%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_NEAR(x, fixture::kStage37ClearSwitch[0], 8.0f) << report;
    EXPECT_NEAR(z, fixture::kStage37ClearSwitch[2], 8.0f) << report;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Every start of the stage is freed again (the demo's end brings the
        // front end's next round).
        const size_t starts = demotest::LinesStarting(errs[i], "stg37 init: 1 ").size();
        EXPECT_GE(starts, 1u);
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg37 free: 10 ").size(), starts);
    }
}

}  // namespace
