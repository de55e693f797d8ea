// The sample tree's stage 28 as the user sees it: the hero's demo
// ("demo:stg28", "demo28.bin") run as a whole program twice side by side.
// While he stands the key beside its keyhole homes in and seats itself, the
// keyhole sinks and the key door rises; he walks past the wall's edge (seen
// see-through from behind him once he has passed it, a flame burning ahead),
// through the open doorway and into the iron bar, swings, and is thrown in
// an arc to the bar's landing point; walking back beside the door he sees it
// shut behind him. The two exit reports agree and leave no block held.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage28.h"
#include "tools/fixture/sample_stage28_keys.h"

namespace {

// The frame's colours: the wall's opaque (its model's colour, lit) and
// see-through (the same over the black sky, its colours multiplied by
// 0x65), a flame over the dark, the key door's leaf.
constexpr int kStage28WallOpaque[3] = {136, 120, 104};
constexpr int kStage28WallSeeThrough[3] = {85, 76, 66};
constexpr int kStage28Flame[3] = {255, 128, 64};

bool Stage28Near(uint8_t r, uint8_t g, uint8_t b, const int (&c)[3], int tolerance) {
    return std::abs(r - c[0]) <= tolerance && std::abs(g - c[1]) <= tolerance && std::abs(b - c[2]) <= tolerance;
}

// The pixels of a colour in a part of the frame given as fractions of it.
int Stage28Count(const ProbePicture& p, float x0, float y0, float x1, float y1, const int (&c)[3], int tolerance) {
    return p.Count(int(p.width * x0), int(p.height * y0), int(p.width * x1), int(p.height * y1),
                   [&](uint8_t r, uint8_t g, uint8_t b) { return Stage28Near(r, g, b, c, tolerance); });
}

// The demo's frames after the logos before the stage's first step (the
// front end's choice and the stage's load and fade-in).
constexpr int kStage28DemoLeadIn = 62;

class Stage28DemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(28, run, step); }
};

TEST_F(Stage28DemoTest, TheKeyOpensTheDoorAndTheBarThrowsTheHeroToItsLandingPoint) {
    const std::vector<int> probes = {fixture::kStage28DemoBeforeWallStep, fixture::kStage28DemoBehindWallStep,
                                     fixture::kStage28DemoDoorwayStep};
    // The run ends on the step he lands: the front end's frames before the
    // stage's first step, then the stage's steps.
    const int frames = kStage28DemoLeadIn + fixture::kStage28DemoLandedStep;
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg28", AfterLogos(frames), probes, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(frames) + " blocks=0 ", 0), 0u) << report;
    EXPECT_NE(report.find(" steps=" + std::to_string(fixture::kStage28DemoLandedStep) + " "), std::string::npos)
        << report;
    // He has just landed on the bar's landing point, after a flight whose
    // apex lies 0.3 of the 600 units across plus 20 above the bar.
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(demotest::ReportedPlayer0(report, &x, &y, &z)) << report;
    const float* landing = fixture::kSampleStage28IronBarLanding;
    EXPECT_NEAR(x, landing[0], 5.0f) << report;
    EXPECT_NEAR(y, landing[1], 1.0f) << report;
    EXPECT_NEAR(z, landing[2], 30.0f) << report;
    const size_t at = report.find(" highest=");
    ASSERT_NE(at, std::string::npos) << report;
    const float highest = std::strtof(report.c_str() + at + 9, nullptr);
    const float apex = 0.3f * 600.0f + 20.0f + fixture::kSampleStage28IronBar[1];
    EXPECT_NEAR(highest, apex, 10.0f) << report;

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg28 init: 1 ").size(), 1u) << errs[i];
        // Before he passes it the wall stands opaque to the right of him;
        // once he is between it and the camera it is drawn see-through (the
        // sky behind shows through it), and the flames burn ahead.
        const ProbePicture before = Frame(i, fixture::kStage28DemoBeforeWallStep);
        const ProbePicture behind = Frame(i, fixture::kStage28DemoBehindWallStep);
        EXPECT_GE(Stage28Count(before, 0.55f, 0.05f, 0.95f, 0.4f, kStage28WallOpaque, 12), 5000);
        EXPECT_LE(Stage28Count(before, 0.55f, 0.05f, 0.95f, 0.4f, kStage28WallSeeThrough, 12), 100);
        EXPECT_GE(Stage28Count(behind, 0.55f, 0.05f, 0.95f, 0.4f, kStage28WallSeeThrough, 12), 5000);
        EXPECT_LE(Stage28Count(behind, 0.55f, 0.05f, 0.95f, 0.4f, kStage28WallOpaque, 12), 100);
        EXPECT_GE(Stage28Count(behind, 0.0f, 0.0f, 1.0f, 1.0f, kStage28Flame, 20), 50);
        // In the doorway: the leaf lifted above the opening, the opening clear
        // (the key seated, the keyhole sunk).
        const ProbePicture doorway = Frame(i, fixture::kStage28DemoDoorwayStep);
        const uint32_t leaf = fixture::kStage28KeyDoorLeafColour;
        const int leafRgb[3] = {int((leaf >> 16) & 0xFF), int((leaf >> 8) & 0xFF), int(leaf & 0xFF)};
        EXPECT_GE(Stage28Count(doorway, 0.4f, 0.0f, 0.6f, 0.15f, leafRgb, 12), 2000);
        const int black[3] = {0, 0, 0};
        EXPECT_GE(Stage28Count(doorway, 0.4f, 0.17f, 0.6f, 0.28f, black, 6), 2000);
        EXPECT_LE(Stage28Count(doorway, 0.4f, 0.17f, 0.6f, 0.28f, leafRgb, 12), 100);
    }

    // The whole demo: landed, he walks back beside the door, which stands
    // shut behind him (its leaf fills the doorway), and past it.
    const int all = kStage28DemoLeadIn + fixture::kStage28DemoFrames;
    std::string whole[2], wholeErrs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg28", AfterLogos(all), {fixture::kStage28DemoShutStep}, whole, wholeErrs));
    EXPECT_EQ(whole[0], whole[1]);
    EXPECT_EQ(whole[0].rfind("window=0 frames=" + AfterLogos(all) + " blocks=0 ", 0), 0u) << whole[0];
    ASSERT_TRUE(demotest::ReportedPlayer0(whole[0], &x, &y, &z)) << whole[0];
    EXPECT_GT(z, fixture::kSampleStage28KeyDoor[2]) << whole[0];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture shut = Frame(i, fixture::kStage28DemoShutStep);
        const uint32_t leaf = fixture::kStage28KeyDoorLeafColour;
        const int leafRgb[3] = {int((leaf >> 16) & 0xFF), int((leaf >> 8) & 0xFF), int(leaf & 0xFF)};
        EXPECT_GE(Stage28Count(shut, 0.5f, 0.3f, 0.7f, 0.56f, leafRgb, 12), 3000);
    }
}

}  // namespace
