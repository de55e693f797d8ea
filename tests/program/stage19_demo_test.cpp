// The sample tree's stage 19 played from its demo ("demo19.bin", the hero),
// headless: the rival comes as the opponent; the intro shows its caption, the
// gauge stands over the fight; after the intro the hero's jumps strike the
// opponent, whose health falls (said once). Two runs side by side report the
// same and leave no block held. Runs the built program and the fixture
// builder (paths in KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_boss_golem.h"
#include "tools/fixture/sample_stage19.h"

namespace {

constexpr int kStage19RunFrames = 1300;
constexpr int kStage19CaptionStep = 300;  // inside the intro's caption
constexpr int kStage19GaugeStep = 700;    // the fight: the caption has gone
// The ring's intro: the control hands the fighters over once its count passes
// 360, counted from the stage's first steps.
constexpr int kStage19IntroSteps = 360;

// The step a "... (step N)" line names; -1 without one.
int Stage19LineStep(const std::string& line) {
    const size_t at = line.rfind("(step ");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 6);
}

// The caption's letters (the sample archives' one colour).
bool Stage19Caption(uint8_t r, uint8_t g, uint8_t b) {
    const uint32_t c = fixture::kStage19CaptionArgb;
    return std::abs(int(r) - int((c >> 16) & 0xFF)) < 40 && std::abs(int(g) - int((c >> 8) & 0xFF)) < 40 &&
           std::abs(int(b) - int(c & 0xFF)) < 40;
}
// The power gauge's bar ("boss_pwguage_tex", one blue).
bool Stage19Gauge(uint8_t r, uint8_t g, uint8_t b) {
    const uint32_t c = fixture::kGolemGaugeColour;
    return std::abs(int(r) - int((c >> 16) & 0xFF)) < 12 && std::abs(int(g) - int((c >> 8) & 0xFF)) < 12 &&
           std::abs(int(b) - int(c & 0xFF)) < 12;
}

class Stage19DemoTest : public demotest::TwinDemoTest {};

TEST_F(Stage19DemoTest, TheHeroStrikesTheOpponentAfterTheIntro) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(
        RunBoth("demo:stg19", AfterLogos(kStage19RunFrames), {kStage19CaptionStep, kStage19GaugeStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_EQ(reports[0].rfind("window=0 frames=" + AfterLogos(kStage19RunFrames) + " blocks=0 ", 0), 0u) << reports[0];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string> hits =
            demotest::LinesStarting(errs[i], "stg19: the opponent is hit: its health falls");
        ASSERT_EQ(hits.size(), 1u) << "said once\n" << errs[i];
        EXPECT_GT(Stage19LineStep(hits[0]), kStage19IntroSteps) << "after the intro: " << hits[0];
        const ProbePicture intro = Frame(19, i, kStage19CaptionStep);
        const ProbePicture fight = Frame(19, i, kStage19GaugeStep);
        const int w = intro.width, h = intro.height;
        EXPECT_GT(intro.Count(0, 0, w, h, Stage19Caption), 5000) << "the caption";
        EXPECT_GT(intro.Count(0, 0, w, h, Stage19Gauge), 500) << "the gauge";
        EXPECT_LT(fight.Count(0, 0, w, h, Stage19Caption), 1000)
            << "the caption has gone (the HUD's labels are near its colour)";
        EXPECT_GT(fight.Count(0, 0, w, h, Stage19Gauge), 500) << "the gauge stays";
    }
}

}  // namespace
