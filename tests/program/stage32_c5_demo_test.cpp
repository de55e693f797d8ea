// The sample tree's stage 32 as the user sees it with the bat: her own demo
// ("demo:stg32:c5:own", "demo32_c5.bin") run as a whole program twice side by
// side. From her start on the lower layer she walks over the big shutter's
// latching switch and waits beside the shutter while it opens, walks across
// its place to the tank beyond and kicks it: 20 points, once. The two exit
// reports agree and leave no block held. The probed frames show the shutter's
// leaves while it opens, nothing of it once it is open (it is gone for good),
// and the broken tank (not the whole one) before her at the end.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage32_containers.h"
#include "tools/fixture/sample_stage32_kinds.h"

namespace {

// The demo starts 18 steps into the stage.
constexpr int kStage32BatDemoStart = 18;
const int kStage32BatRunFrames = fixture::Stage32BatDemoSteps() + 110;
// Waiting beside the shutter: early in its opening, then once it is open;
// and standing at the tank after the kick.
constexpr int kOpeningStep =
    kStage32BatDemoStart + fixture::kStage32BatDemoStand + fixture::kStage32BatDemoToSwitch + 5;
constexpr int kOpenStep = kStage32BatDemoStart + fixture::kStage32BatDemoOpen;
constexpr int kAtTankStep = kStage32BatDemoStart + fixture::kStage32BatDemoAtTank;
// The sample shutter's leaves and inner panels.
constexpr uint32_t kShutterLeafColour = fixture::kSampleStage32ShutterLeafColour;
constexpr uint32_t kShutterPanelColour = fixture::kSampleStage32ShutterPanelColour;

bool NearArgb(uint8_t r, uint8_t g, uint8_t b, uint32_t argb, int tolerance) {
    return std::abs(int(r) - int((argb >> 16) & 0xFF)) <= tolerance &&
           std::abs(int(g) - int((argb >> 8) & 0xFF)) <= tolerance && std::abs(int(b) - int(argb & 0xFF)) <= tolerance;
}
int CountColour(const ProbePicture& p, uint32_t argb) {
    return p.Count(0, 0, p.width, p.height,
                   [&](uint8_t r, uint8_t g, uint8_t b) { return NearArgb(r, g, b, argb, 10); });
}

class Stage32BatDemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(32, run, step); }
};

TEST_F(Stage32BatDemoTest, TheBatOpensTheShutterAndKicksTheTankForTwentyPoints) {
    const std::vector<int> probes = {kOpeningStep, kOpenStep, kAtTankStep};
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg32:c5:own", AfterLogos(kStage32BatRunFrames), probes, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage32BatRunFrames) + " blocks=0 ", 0), 0u) << report;
    // The tank's 20, once; her kick (action 71) broke it.
    EXPECT_NE(report.find(" score=20 "), std::string::npos) << report;
    EXPECT_NE(report.find(",71,"), std::string::npos) << report;
    // She ends before the tank, beyond the shutter's place.
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(demotest::ReportedPlayer0(report, &x, &y, &z)) << report;
    EXPECT_NEAR(x, fixture::kSampleStage32TankAt[0], 1.0f) << report;
    EXPECT_GT(z, fixture::kSampleStage32TankAt[2]) << report;
    EXPECT_LT(z, fixture::kSampleStage32TankAt[2] + 30.0f) << report;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture opening = Frame(i, kOpeningStep);
        const ProbePicture open = Frame(i, kOpenStep);
        const ProbePicture atTank = Frame(i, kAtTankStep);
        ASSERT_GT(opening.width, 0);
        ASSERT_GT(open.width, 0);
        ASSERT_GT(atTank.width, 0);
        const int area = opening.width * opening.height;
        EXPECT_GT(CountColour(opening, kShutterLeafColour), area / 100);
        EXPECT_EQ(CountColour(open, kShutterLeafColour), 0);
        EXPECT_EQ(CountColour(open, kShutterPanelColour), 0);
        EXPECT_GT(CountColour(atTank, fixture::kStage32BrokenTankColour), area / 100);
        EXPECT_EQ(CountColour(atTank, fixture::kStage32TankColour), 0);
    }
}

}  // namespace
