// The sample tree's stage 35 as the user sees it: the scientist's walker's
// demo ("demo:stg35:c7", "demo35.bin") run as a whole program twice side by
// side. The walker turns towards the door wall and fires at the goal door in
// its gap until the door falls and the section ends; off-screen frames show
// the hall's panels of the first area in the machine archive's colours, and
// the door whole, then its two damaged layers, then gone. The
// two exit reports agree, the section has ended and no block is left held.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage35.h"

namespace {

// The demo's frames after the logos before the stage's first step.
constexpr int kStage35DemoLeadIn = 62;
// A step while the walker stands facing the wall, before his first shot.
constexpr int kStage35DemoFacingStep = fixture::kStage35DemoTurn + fixture::kStage35DemoWait - 4;

// The pixels of any of the machine archive's five colours (the panels'
// frames), as lit: each channel the colour's own times one factor of 0.5 to
// 1.05.
int Stage35PanelPixels(const ProbePicture& p) {
    return p.Count(0, 0, p.width, p.height, [](uint8_t r, uint8_t g, uint8_t b) {
        for (uint32_t c : fixture::kStage35MachineColours) {
            const float cr = float(c >> 16 & 0xFF), cg = float(c >> 8 & 0xFF), cb = float(c & 0xFF);
            const float k = float(std::max({r, g, b})) / std::max({cr, cg, cb});
            if (k < 0.5f || k > 1.05f) continue;
            if (std::abs(r - k * cr) <= 12 && std::abs(g - k * cg) <= 12 && std::abs(b - k * cb) <= 12) return true;
        }
        return false;
    });
}

// Steps of the demo with the door whole, its first layer gone, its second
// gone, and fallen (the clear comes 120 frames after the fall).
constexpr int kStage35IntactStep = fixture::kStage35DemoTurn + fixture::kStage35DemoWait;
constexpr int kStage35FirstLayerStep = 300;
constexpr int kStage35SecondLayerStep = 315;
constexpr int kStage35FallenStep = 480;

// The door's pixels in the wall's gap ahead (the middle of the frame's upper
// half): the whole door's blue-green (green about 0.86 of its blue, unlike
// the panels' cyan) and the damaged doors' orange (green 0.35 to 0.85 of its
// red as the tint pulses, little blue; unlike the red and yellow panels).
int Stage35DoorPixels(const ProbePicture& p, bool intact) {
    return p.Count(int(p.width * 0.42f), int(p.height * 0.2f), int(p.width * 0.58f), int(p.height * 0.45f),
                   [&](uint8_t r, uint8_t g, uint8_t b) {
                       if (intact) return b > 150 && g > 0.75f * b && g < 0.93f * b && r < 0.35f * b;
                       return r > 150 && g > 0.35f * r && g < 0.85f * r && b < 0.4f * r;
                   });
}

class Stage35DemoTest : public demotest::TwinDemoTest {};

TEST_F(Stage35DemoTest, TheWalkerShootsTheDoorDownAndTheSectionEnds) {
    const int frames = kStage35DemoLeadIn + fixture::kStage35DemoEndedBy;
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg35:c7", AfterLogos(frames),
                                    {kStage35DemoFacingStep, kStage35IntactStep, kStage35FirstLayerStep,
                                     kStage35SecondLayerStep, kStage35FallenStep},
                                    reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(frames) + " blocks=0 ", 0), 0u) << report;
    const size_t ended = report.find(" ended=");
    ASSERT_NE(ended, std::string::npos) << report;
    EXPECT_NE(report[ended + 7], '-') << "the section has ended: " << report;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg35 init: 1 ").size(), 1u) << errs[i];
        EXPECT_LE(demotest::LinesStarting(errs[i], "stg35 free: 8 ").size(), 1u) << errs[i];
        const ProbePicture facing = Frame(35, i, kStage35DemoFacingStep);
        EXPECT_GE(Stage35PanelPixels(facing), 200);
        const ProbePicture intact = Frame(35, i, kStage35IntactStep);
        const ProbePicture first = Frame(35, i, kStage35FirstLayerStep);
        const ProbePicture second = Frame(35, i, kStage35SecondLayerStep);
        const ProbePicture fallen = Frame(35, i, kStage35FallenStep);
        EXPECT_GE(Stage35DoorPixels(intact, true), 1500);
        EXPECT_LE(Stage35DoorPixels(intact, false), 50);
        const int firstLayer = Stage35DoorPixels(first, false);
        EXPECT_GE(firstLayer, 1000);
        EXPECT_LE(Stage35DoorPixels(first, true), 50);
        // The second damaged door stands half as high as the first.
        const int secondLayer = Stage35DoorPixels(second, false);
        EXPECT_GE(secondLayer, 300);
        EXPECT_LT(secondLayer * 4, firstLayer * 3);
        EXPECT_LE(Stage35DoorPixels(fallen, true), 50);
        EXPECT_LE(Stage35DoorPixels(fallen, false), 50);
    }
}

}  // namespace
