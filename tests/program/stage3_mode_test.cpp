// The sample tree's stage 3 seen with its sky and floating lights, each run
// as a whole program twice side by side (the two exit reports agree and
// leave no block held): played as a mode ("mode:stg03", the hero standing
// at the start under a camera looking down on him), the init's first and
// last steps are said and the probed frame shows the floating lights round
// him (small additive sprites that redden the floor behind them); in its
// demo's launch flight, high above the floor, the probed frame shows the
// sky's unlit blue all round him where the program's clear colour stood
// before, with the motes over it.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage3_sky.h"

namespace {

// The mode's start comes some 600 frames after the logos.
constexpr int kStage3ModeFrames = 900, kStage3ModeProbe = 200;
// The demo's launch flight (as in its own test).
constexpr int kStage3FlightFrames = 700, kStage3FlightProbe = 600;
constexpr int kStage3ModeWidth = 853, kStage3ModeHeight = 480;

// The sample sky's colour, drawn unlit and without fog.
bool Stage3Sky(uint8_t r, uint8_t g, uint8_t b) {
    const uint32_t c = fixture::kStage3SkyColour;
    return std::abs(int(r) - int((c >> 16) & 0xFF)) <= 12 && std::abs(int(g) - int((c >> 8) & 0xFF)) <= 12 &&
           std::abs(int(b) - int(c & 0xFF)) <= 12;
}
// A mote over the sky, the floor or the hero: the motes add much red and a
// little green, so their pixels are far redder than anything else on the
// stage (the floor is green, the sky blue, the hero cyan).
bool Stage3Mote(uint8_t r, uint8_t g, uint8_t b) { return int(r) > int(g) + 50 && int(r) > int(b) + 50; }

class Stage3ModeTest : public demotest::TwinDemoTest {
protected:
    // Both runs' probed frames (an empty picture where one was not written).
    void RunAndProbe(const char* frontend, int frames, int step, ProbePicture frames_[2], std::string errs[2]) {
        std::string reports[2];
        ASSERT_NO_FATAL_FAILURE(RunBoth(frontend, AfterLogos(frames), {step}, reports, errs));
        EXPECT_EQ(reports[0], reports[1]);
        EXPECT_NE(reports[0].find(" blocks=0 "), std::string::npos) << reports[0];
        for (int i = 0; i < 2; ++i) {
            frames_[i] = TwinDemoTest::Frame(3, i, step);
            if (frames_[i].width != 0) {
                EXPECT_EQ(frames_[i].width, kStage3ModeWidth);
                EXPECT_EQ(frames_[i].height, kStage3ModeHeight);
            }
        }
    }
};

TEST_F(Stage3ModeTest, PlayedAsAModeTheFloatingLightsShowRoundTheHero) {
    ProbePicture frames[2];
    std::string errs[2];
    ASSERT_NO_FATAL_FAILURE(RunAndProbe("mode:stg03", kStage3ModeFrames, kStage3ModeProbe, frames, errs));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg03 init: 0 Music starter").size(), 1u) << errs[i];
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg03 init: 20 Fog").size(), 1u) << errs[i];
        const ProbePicture& frame = frames[i];
        if (frame.width != kStage3ModeWidth) continue;
        const int w = frame.width, h = frame.height;
        // Many small red specks round the hero, away from the HUD (none of
        // the stage's own colours is that red).
        EXPECT_GT(frame.Count(w / 4, h / 6, 7 * w / 8, 5 * h / 6, Stage3Mote), 30);
    }
}

TEST_F(Stage3ModeTest, InTheLaunchFlightTheSkyShowsAllRound) {
    ProbePicture frames[2];
    std::string errs[2];
    ASSERT_NO_FATAL_FAILURE(RunAndProbe("demo:stg03", kStage3FlightFrames, kStage3FlightProbe, frames, errs));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture& frame = frames[i];
        if (frame.width != kStage3ModeWidth) continue;
        const int w = frame.width, h = frame.height;
        // The sky fills most of the screen round him, and motes lie over it.
        EXPECT_GT(frame.Count(0, 0, w, h, Stage3Sky), w * h / 2);
        EXPECT_GT(frame.Count(w / 4, h / 6, 7 * w / 8, 5 * h / 6, Stage3Mote), 10);
    }
}

}  // namespace
