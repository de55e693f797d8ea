// The sample tree's stage 25 chambers as the user sees them: the digger's
// own demo ("demo:stg25:1:c4:own", "demo25_c4.bin") run as a whole program
// twice side by side. He smashes the chest, knocks the sandglass of key 3
// beside the way with his spin, waits while the door of key 3 rises, walks
// through it and breaks the shrine beyond, then walks on through its place.
// The two exit reports agree and leave no block held; the shrine's break is
// said once. The probed frames show the door shut across the way before the
// knock, the bats roosting over it in flight once he comes near, the
// sandglass's falling thread of sand while it runs, the door risen out of
// the way, and the way beyond it.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage25_chambers.h"
#include "tools/fixture/sample_stage25_doors.h"
#include "tools/fixture/sample_stage25_kinds.h"
#include "tools/fixture/sample_stage25_sand.h"
#include "tools/fixture/sample_stage25_warpbat.h"

namespace {

const int kStage25ChambersRunFrames = fixture::Stage25C4DemoSteps() + 110;
// The probed stage steps: the door shut ahead before the sandglass's knock;
// the bats over the door in flight while he spins beside the sandglass; the
// sand running after the knock; the door up while he waits; walking on.
constexpr int kShutStep = 300, kBatsStep = 380, kSandStep = 480, kDoorUpStep = 560;
// The rows between the HUD's top lines and its bottom label, and the middle
// band (below the door's risen place).
constexpr int kSceneTop = 100, kSceneMiddle = 200, kSceneBottom = 400;

bool NearArgb(uint8_t r, uint8_t g, uint8_t b, uint32_t argb, int tolerance) {
    return std::abs(int(r) - int((argb >> 16) & 0xFF)) <= tolerance &&
           std::abs(int(g) - int((argb >> 8) & 0xFF)) <= tolerance && std::abs(int(b) - int(argb & 0xFF)) <= tolerance;
}
bool DoorColour(uint8_t r, uint8_t g, uint8_t b) { return NearArgb(r, g, b, fixture::kStage25DoorColours[0], 12); }
bool BatColour(uint8_t r, uint8_t g, uint8_t b) { return NearArgb(r, g, b, fixture::kStage25BatColour, 12); }
// The stream's colour is red-high (R, G, B, A) in the vertex chunk.
bool StreamColour(uint8_t r, uint8_t g, uint8_t b) {
    const uint32_t c = fixture::kSandStreamColour;
    return NearArgb(r, g, b, 0xFF000000u | (c >> 8), 12);
}

class Stage25ChambersDemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(25, run, step); }
};

TEST_F(Stage25ChambersDemoTest, TheDiggerKnocksTheSandglassWalksThroughTheRisenDoorAndBreaksTheShrine) {
    const std::vector<int> probes = {kShutStep, kBatsStep, kSandStep, kDoorUpStep};
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(
        RunBoth("demo:stg25:1:c4:own", AfterLogos(kStage25ChambersRunFrames), probes, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage25ChambersRunFrames) + " blocks=0 ", 0), 0u) << report;
    // He ends beyond the door and beyond where the shrine stood (an unbroken
    // shrine, or a door still shut, would have stopped him short of them).
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(demotest::ReportedPlayer0(report, &x, &y, &z)) << report;
    EXPECT_GT(x, fixture::kStage25SampleDoorX) << report;
    EXPECT_GT(x, fixture::kStage25SampleShrine[0] + fixture::kStage25ShrineHalf) << report;
    EXPECT_NEAR(y, 0.0f, 0.5f) << report;

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string& err = errs[i];
        EXPECT_EQ(demotest::LinesStarting(err, "stg25 init: 1 ").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "MIKOSHI: broken").size(), 1u) << err;
        // The knocked sandglass of key 3 lands and runs, once.
        EXPECT_EQ(demotest::LinesStarting(err, "SANDGLASS: running, key 3").size(), 1u) << err;
        // Every chamber record was in the data.
        EXPECT_TRUE(demotest::LinesStarting(err, "stage 25's chambers: ").empty()) << err;
    }

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture shut = Frame(i, kShutStep);
        const ProbePicture bats = Frame(i, kBatsStep);
        const ProbePicture sand = Frame(i, kSandStep);
        const ProbePicture up = Frame(i, kDoorUpStep);
        if (shut.width == 0 || bats.width == 0 || sand.width == 0 || up.width == 0) continue;
        const int w = shut.width;
        const int band = w * (kSceneBottom - kSceneMiddle);
        // Shut: the door stands across the way, down to the floor.
        EXPECT_GT(shut.Count(0, kSceneMiddle, w, kSceneBottom, DoorColour), band / 100);
        EXPECT_EQ(shut.Count(0, kSceneTop, w, kSceneBottom, StreamColour), 0) << "no sand falls at rest";
        // The bats in flight over the door.
        EXPECT_GT(bats.Count(0, kSceneTop, w, kSceneBottom, BatColour), 200);
        // The sandglass runs: its thread of sand shows.
        EXPECT_GT(sand.Count(0, kSceneTop, w, kSceneBottom, StreamColour), 20);
        // Up: the door shows only above the way, none of it below.
        EXPECT_GT(up.Count(0, kSceneTop, w, kSceneMiddle, DoorColour), 200);
        EXPECT_EQ(up.Count(0, kSceneMiddle, w, kSceneBottom, DoorColour), 0);
    }
}

}  // namespace
