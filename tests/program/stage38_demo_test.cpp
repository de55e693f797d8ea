// The sample tree's stage 38 as the user sees it with the digger: its demo
// ("demo:stg38:c4", "demo38.bin") run as a whole program twice side by side.
// He starts over the shaft's clear switch and drops onto its button: the goal
// door opens and the section ends. The two exit reports agree and leave no
// block held; he ends where he stood, on the switch.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage38.h"

namespace {

const int kStage38RunFrames = fixture::kStage38DemoFrames + 60;

int Stage38Field(const std::string& report, const char* key) {
    const size_t at = report.find(key);
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + std::string(key).size());
}

class Stage38DemoTest : public demotest::TwinDemoTest {};

TEST_F(Stage38DemoTest, TheDiggerDropsOntoTheClearSwitchAndTheSectionEnds) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg38:c4", AfterLogos(kStage38RunFrames), {}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage38RunFrames) + " blocks=0 ", 0), 0u) << report;
    EXPECT_GT(Stage38Field(report, " ended="), 0) << report;
    float x = 0, y = 0, z = 0;
    const size_t endAt = report.find(" at=");
    ASSERT_NE(endAt, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + endAt, " at=%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_NEAR(x, fixture::kStage38ClearSwitch[0], 8.0f) << report;
    EXPECT_NEAR(z, fixture::kStage38ClearSwitch[2], 8.0f) << report;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg38 init: 1 ").size(), 1u) << errs[i];
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg38 free: 10 ").size(), 1u) << errs[i];
    }
}

}  // namespace
