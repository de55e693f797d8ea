// The sample tree's stage 31 as the user sees it: the hero's demo
// ("demo:stg31", "demo31.bin") run as a whole program twice side by side.
// He runs into the loop's mouth and is carried up and round through it (his
// highest point the loop's top, twice its radius above the mouth; the view
// turns up to the sky's squares on the way), comes out beside the mouth
// running on, crosses the bridge over the gap between the floors (never
// dropping below them), which crumbles under him, and touches the goal,
// which ends the stage. Behind him the bridge's east end has fallen away
// under the trailing camera. The two exit reports agree and leave no block
// held.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage31.h"

namespace {

// The demo's frames after the logos before the stage's first step.
constexpr int kStage31DemoLeadIn = 62;

// The loop's top above its mouth: the circle through the 25 points.
float Stage31LoopTop() {
    const std::vector<float> p = fixture::Stage31LoopPoints()[0];
    float top = p[1];
    for (size_t i = 1; i < p.size(); i += 3) top = std::fmax(top, p[i]);
    return top;
}

class Stage31DemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(31, run, step); }
};

bool NearArgb31(uint8_t r, uint8_t g, uint8_t b, uint32_t argb) {
    constexpr int kTolerance = 40;
    return std::abs(int(r) - int((argb >> 16) & 0xFF)) <= kTolerance &&
           std::abs(int(g) - int((argb >> 8) & 0xFF)) <= kTolerance &&
           std::abs(int(b) - int(argb & 0xFF)) <= kTolerance;
}
// The sky's squares (their textures' top tone) anywhere in the view.
int SkyPixels(const ProbePicture& p) {
    return p.Count(0, 0, p.width, p.height,
                   [](uint8_t r, uint8_t g, uint8_t b) { return NearArgb31(r, g, b, fixture::kStage31ToneTop); });
}
// The bridge's boxes in the lower two fifths of the view (below the hero).
int BridgePixels(const ProbePicture& p) {
    return p.Count(0, p.height * 3 / 5, p.width, p.height,
                   [](uint8_t r, uint8_t g, uint8_t b) { return NearArgb31(r, g, b, fixture::kStage31BridgeColour); });
}
float ReportedFloat(const std::string& report, const std::string& key) {
    const size_t at = report.find(" " + key + "=");
    return at == std::string::npos ? NAN : std::strtof(report.c_str() + at + key.size() + 2, nullptr);
}

TEST_F(Stage31DemoTest, TheHeroRidesTheLoopCrossesTheCrumblingBridgeAndTouchesTheGoal) {
    const int frames = kStage31DemoLeadIn + fixture::kStage31DemoGoalStep + 10;
    std::string reports[2], errs[2];
    const std::vector<int> probes = {fixture::kStage31DemoMouthStep, fixture::kStage31DemoLoopStep,
                                     fixture::kStage31DemoBridgeStep, fixture::kStage31DemoFallenStep};
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg31", AfterLogos(frames), probes, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(frames) + " blocks=0 ", 0), 0u) << report;
    // The goal ended the stage on its step.
    EXPECT_NE(report.find(" ended=" + std::to_string(fixture::kStage31DemoGoalStep) + " "), std::string::npos)
        << report;
    // The loop carried him up to its top.
    const size_t at = report.find(" highest=");
    ASSERT_NE(at, std::string::npos) << report;
    const float highest = std::strtof(report.c_str() + at + 9, nullptr);
    EXPECT_NEAR(highest, Stage31LoopTop(), 10.0f) << report;
    EXPECT_GT(Stage31LoopTop(), fixture::kStage31Loop[1] + 200.0f);
    // The floors lie at 0 with a gap under the bridge: he never dropped into it.
    static_assert(fixture::kStage31GapEast - fixture::kStage31GapWest > 100.0f, "the bridge spans a gap");
    EXPECT_GT(ReportedFloat(report, "lowest"), -2.0f) << report;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg31 init: 1 ").size(), 1u) << errs[i];
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg31 free: 11 ").size(), 1u) << errs[i];
        // He stood on the bridge long enough to set it off, once.
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg31: the bridge crumbles under player 0").size(), 1u);
        const ProbePicture mouth = Frame(i, fixture::kStage31DemoMouthStep);
        const ProbePicture loop = Frame(i, fixture::kStage31DemoLoopStep);
        const ProbePicture bridge = Frame(i, fixture::kStage31DemoBridgeStep);
        const ProbePicture fallen = Frame(i, fixture::kStage31DemoFallenStep);
        ASSERT_GT(mouth.width, 0);
        const int area = mouth.width * mouth.height;
        // Running on the ground the sky's squares are out of the view; carried
        // up the loop the camera turns up to them.
        EXPECT_LT(SkyPixels(mouth), area / 1000);
        EXPECT_GT(SkyPixels(loop), area / 200);
        // On the bridge its boxes fill the view below him; once he has left
        // it the camera trails him over its east end, yet the view there
        // shows almost none of it: those pieces have fallen.
        const int band = mouth.width * (mouth.height - mouth.height * 3 / 5);
        EXPECT_GT(BridgePixels(bridge), band * 3 / 4);
        EXPECT_LT(BridgePixels(fallen), band / 10);
    }
}

TEST_F(Stage31DemoTest, TheCameraStandsOverTheBridgeWhenItsEastEndHasFallen) {
    // The run stopped on the fallen step: the camera's place in the report.
    const int frames = kStage31DemoLeadIn + fixture::kStage31DemoFallenStep + 1;
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg31", AfterLogos(frames), {}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(frames) + " blocks=0 ", 0), 0u) << report;
    EXPECT_NE(report.find(" steps=" + std::to_string(fixture::kStage31DemoFallenStep + 1) + " "), std::string::npos)
        << report;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    const size_t at = report.find(" camera0=");
    ASSERT_NE(at, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + at, " camera0=%f,%f,%f", &x, &y, &z), 3) << report;
    // Over the span, with more than 10 of the bridge still ahead of it.
    EXPECT_GT(x, fixture::kStage31Bridge[0]) << report;
    EXPECT_LT(x, fixture::kStage31Bridge[0] + fixture::kStage31BridgeHalfX - 10.0f) << report;
    EXPECT_LT(std::abs(z - fixture::kStage31Bridge[2]), fixture::kStage31BridgeHalfZ) << report;
}

}  // namespace
