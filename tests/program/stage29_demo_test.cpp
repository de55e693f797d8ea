// The sample tree's stage 29 played from its demo as the scientist's walker
// ("demo:stg29:c7", "demo29.bin"), headless: the fox pilot's walker comes as
// the opponent; after its intro (the first 480 steps of the duel) the player
// locks it on and fires, and its health falls, said once. Two runs side by
// side give the same exit report and leave no block held. Frames drawn
// off-screen show the opponent's caption (its archive's colour) during the
// intro, gone after it, and the boss gauge throughout. Runs the built program
// and the fixture builder (paths in KORVALE_TEST_PROGRAM and
// KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_boss_golem.h"
#include "tools/fixture/sample_stage20.h"
#include "tools/fixture/sample_stage29.h"

namespace {

constexpr int kDomeRunFrames = fixture::kStage29DemoFrames;
// The duel's intro: its caption lasts 480 frames, and the control hands the
// walkers over once its count passes 480.
constexpr int kDomeIntroSteps = 480;

// The step a "... (step N)" line names; -1 without one.
int DomeLineStep(const std::string& line) {
    const size_t at = line.rfind("(step ");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 6);
}

bool Channel(uint32_t argb, int shift, uint8_t value, int within) {
    return std::abs(int((argb >> shift) & 0xFF) - int(value)) <= within;
}

class Stage29DemoTest : public demotest::TwinDemoTest {};

TEST_F(Stage29DemoTest, AfterTheIntroTheScientistsWalkerHitsTheFoxPilotsWalker) {
    const std::vector<int> probes = {100, 300, 700};
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg29:c7", AfterLogos(kDomeRunFrames), probes, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kDomeRunFrames) + " blocks=0 ", 0), 0u) << report;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg29: the fox pilot's walker comes as the rival").size(), 1u)
            << errs[i];
        const std::vector<std::string> hits =
            demotest::LinesStarting(errs[i], "walker duel: the opponent is hit: its health falls");
        ASSERT_EQ(hits.size(), 1u) << "said once\n" << errs[i];
        EXPECT_GT(DomeLineStep(hits[0]), kDomeIntroSteps) << hits[0];
    }
    EXPECT_EQ(demotest::LinesStarting(errs[0], "walker duel:"), demotest::LinesStarting(errs[1], "walker duel:"));

    // The caption in the fox pilot's walker's colour in the middle of the
    // screen during the intro, gone after it; the gauge in the gauge
    // archive's colour at the top right all along.
    auto captionPixel = [](uint8_t r, uint8_t g, uint8_t b) {
        const uint32_t c = fixture::kWalkerCaptionFoxColour;
        const uint32_t argb = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
        return Channel(argb, 16, uint8_t(c >> 16), 24) && Channel(argb, 8, uint8_t(c >> 8), 24) &&
               Channel(argb, 0, uint8_t(c), 24);
    };
    auto gaugePixel = [](uint8_t r, uint8_t g, uint8_t b) {
        const uint32_t c = fixture::kGolemGaugeColour;
        const uint32_t argb = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
        return Channel(argb, 16, uint8_t(c >> 16), 24) && Channel(argb, 8, uint8_t(c >> 8), 24) &&
               Channel(argb, 0, uint8_t(c), 24);
    };
    for (int step : probes) {
        SCOPED_TRACE(step);
        const ProbePicture pic = Frame(29, 0, step);
        if (pic.width == 0) continue;
        const int w = pic.width, h = pic.height;
        const int captionCount = pic.Count(w / 5, h / 4, 4 * w / 5, 3 * h / 4, captionPixel);
        const int gaugeCount = pic.Count(w / 2, 0, w, h / 5, gaugePixel);
        if (step < kDomeIntroSteps) EXPECT_GT(captionCount, 2000);
        else EXPECT_LT(captionCount, 50);
        EXPECT_GT(gaugeCount, 500);
    }
}

}  // namespace
