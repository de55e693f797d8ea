// The sample tree's stage 36 as the user sees it: the fox pilot's walker
// ("demo:stg36:c6", "demo36.bin") run as a whole program twice side by side.
// It turns to the goal door in the wall ahead and shoots it down: the whole
// door first, then its damaged layers, then nothing where it stood; the
// section ends. The two exit reports agree and leave no block held.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage36.h"

namespace {

// The demo's frames after the logos before the stage's first step.
constexpr int kStage36DemoLeadIn = 62;
// Steps of the demo: before the first shot lands, with the first layer
// gone, with the second gone, and after the fall (the clear comes 120
// frames after it).
constexpr int kStage36IntactStep = fixture::kStage36DemoTurn + fixture::kStage36DemoWait;
constexpr int kStage36FirstLayerStep = 300;
constexpr int kStage36SecondLayerStep = 350;
constexpr int kStage36FallenStep = 480;

// The door's pixels in the wall's gap ahead (the middle of the frame's
// upper half): the intact door's blue-green and the damaged doors' orange
// to red (their tint pulses towards red).
int Stage36DoorPixels(const ProbePicture& p, bool intact) {
    return p.Count(int(p.width * 0.42f), int(p.height * 0.2f), int(p.width * 0.58f), int(p.height * 0.45f),
                   [&](uint8_t r, uint8_t g, uint8_t b) {
                       return intact ? (b > 150 && g > 130 && r < 100) : (r > 150 && b < 120 && g < 200);
                   });
}

class Stage36DemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(36, run, step); }
};

TEST_F(Stage36DemoTest, TheWalkerShootsTheDoorDownAndTheSectionEnds) {
    const int frames = kStage36DemoLeadIn + fixture::kStage36DemoFrames;
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth(
        "demo:stg36:c6", AfterLogos(frames),
        {kStage36IntactStep, kStage36FirstLayerStep, kStage36SecondLayerStep, kStage36FallenStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(frames) + " blocks=0 ", 0), 0u) << report;
    const size_t ended = report.find(" ended=");
    ASSERT_NE(ended, std::string::npos) << report;
    EXPECT_NE(report.compare(ended, 8, " ended=-"), 0) << report;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(demotest::LinesStarting(errs[i], "stg36 init: 1 ").size(), 1u) << errs[i];
        const ProbePicture intact = Frame(i, kStage36IntactStep);
        const ProbePicture first = Frame(i, kStage36FirstLayerStep);
        const ProbePicture second = Frame(i, kStage36SecondLayerStep);
        const ProbePicture fallen = Frame(i, kStage36FallenStep);
        EXPECT_GE(Stage36DoorPixels(intact, true), 1500);
        EXPECT_LE(Stage36DoorPixels(intact, false), 50);
        const int firstLayer = Stage36DoorPixels(first, false);
        EXPECT_GE(firstLayer, 1000);
        EXPECT_LE(Stage36DoorPixels(first, true), 50);
        // The second damaged door stands half as high as the first.
        const int secondLayer = Stage36DoorPixels(second, false);
        EXPECT_GE(secondLayer, 300);
        EXPECT_LT(secondLayer * 4, firstLayer * 3);
        EXPECT_LE(Stage36DoorPixels(fallen, true), 50);
        EXPECT_LE(Stage36DoorPixels(fallen, false), 50);
    }
}

}  // namespace
