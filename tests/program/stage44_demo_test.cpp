// The sample tree's stage 44 as the user sees it: the digger's demo
// ("demo:stg44:c4", "demo44.bin") run as a whole program twice side by side
// gives the same exit report and leaves no block held, the digger finding
// the piece beside the planetoid and walking up its side; and stage 50 played
// by two ("stage:50:10:2p") draws both viewports, each with its own panel,
// once the two players have left their start show. Runs the built program
// and the fixture builder (paths in KORVALE_TEST_PROGRAM and
// KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage44.h"

namespace {

// The demo's frames after the logos before the stage's first step.
constexpr int kStage44DemoLeadIn = 62;
constexpr int kStage44DemoSteps = 600;
// Steps probed: the glow pad beside the start at its brightest (F = 32:
// sin(512 F) = 1); the sky ahead while he walks toward the piece, with
// planets A and C beside the planetoid, and later with planet B above it.
constexpr int kStage44GlowStep = 32, kStage44SkyStep = 100, kStage44SkyStepB = 200;
// Stage 50: the step probed (the start show long over) and the run's frames.
constexpr int kStage50ProbeStep = 600;
constexpr int kStage50Frames = 1300;
// The panels' label colour.
constexpr int kPanelLabel[3] = {255, 208, 64};

template <typename Channel>
int CountNear(const ProbePicture& p, int x0, int y0, int x1, int y1, const Channel* rgb, int tolerance) {
    return p.Count(x0, y0, x1, y1, [&](uint8_t r, uint8_t g, uint8_t b) {
        return std::abs(r - rgb[0]) <= tolerance && std::abs(g - rgb[1]) <= tolerance &&
               std::abs(b - rgb[2]) <= tolerance;
    });
}

class Stage44DemoTest : public demotest::TwinDemoTest {};

TEST_F(Stage44DemoTest, TwoRunsOfTheDiggersDemoReportAlikeAndLeaveNoBlock) {
    const int frames = kStage44DemoLeadIn + kStage44DemoSteps;
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg44:c4", AfterLogos(frames),
                                    {10, kStage44GlowStep, kStage44SkyStep, kStage44SkyStepB}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_EQ(reports[0].rfind("window=0 frames=" + AfterLogos(frames) + " blocks=0 ", 0), 0u) << reports[0];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg44 init: 1 ").size(), 1u) << errs[i];
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg44 free: 10 ").size(), 1u) << errs[i];
        // The glowing land lit white near the start (bright grey pixels, as
        // lit by the stage's lights), and the sky ahead: the haze dome and
        // the planets.
        const ProbePicture glow = Frame(44, i, kStage44GlowStep);
        ASSERT_GT(glow.width, 0);
        EXPECT_GE(glow.Count(0, 0, glow.width, glow.height,
                             [](uint8_t r, uint8_t g, uint8_t b) {
                                 return r > 120 && std::abs(r - g) <= 6 && std::abs(g - b) <= 6;
                             }),
                  1500)
            << "the glow pad lit white";
        const ProbePicture sky = Frame(44, i, kStage44SkyStep);
        ASSERT_GT(sky.width, 0);
        EXPECT_GE(CountNear(sky, 0, 0, sky.width, sky.height, fixture::kStage44DomeColour, 12), 3000)
            << "the haze dome";
        EXPECT_GE(CountNear(sky, 0, 0, sky.width, sky.height, fixture::kStage44PlanetColours[0], 12), 800)
            << "planet A";
        EXPECT_GE(CountNear(sky, 0, 0, sky.width, sky.height, fixture::kStage44PlanetColours[2], 12), 500)
            << "planet C";
        const ProbePicture later = Frame(44, i, kStage44SkyStepB);
        ASSERT_GT(later.width, 0);
        EXPECT_GE(CountNear(later, 0, 0, later.width, later.height, fixture::kStage44PlanetColours[1], 12), 800)
            << "planet B";
    }
    // He walked to the piece beside the planetoid and found it (a found
    // piece scores 500), then up the planetoid's side in its field: he ends
    // within the field, higher than half the planetoid's height.
    const std::string& report = reports[0];
    float x = 0.0f, y = 0.0f, z = 0.0f;
    ASSERT_TRUE(demotest::ReportedPlayer0(report, &x, &y, &z)) << report;
    ASSERT_TRUE(std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) << report;
    const float* c = fixture::kStage44Planetoid;
    EXPECT_LT(std::sqrt((x - c[0]) * (x - c[0]) + (y - c[1]) * (y - c[1]) + (z - c[2]) * (z - c[2])),
              fixture::kStage44PlanetoidFieldRadius)
        << report;
    // No goal in this demo: the stage runs on to the end of the frames.
    EXPECT_NE(report.find(" ended=-"), std::string::npos) << report;
    const size_t highest = report.find(" highest=");
    ASSERT_NE(highest, std::string::npos) << report;
    EXPECT_GT(std::strtof(report.c_str() + highest + 9, nullptr), fixture::kStage44PlanetoidHalf) << report;
    const size_t score = report.find(" score=");
    ASSERT_NE(score, std::string::npos) << report;
    EXPECT_GE(std::strtol(report.c_str() + score + 7, nullptr, 10), 500) << report;
}

TEST_F(Stage44DemoTest, Stage50ByTwoDrawsBothViewports) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("stage:50:10:2p", AfterLogos(kStage50Frames), {kStage50ProbeStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_NE(report.find(" blocks=0 "), std::string::npos) << report;
    EXPECT_NE(report.find(" player1="), std::string::npos) << report;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg50 init: 1 ").size(), 1u) << errs[i];
        const ProbePicture p = Frame(50, i, kStage50ProbeStep);
        ASSERT_GT(p.width, 0);
        const int half = p.width / 2, top = p.height / 4;
        EXPECT_GE(CountNear(p, 0, 0, half, top, kPanelLabel, 30), 20) << "the left viewport's panel";
        EXPECT_GE(CountNear(p, half, 0, p.width, top, kPanelLabel, 30), 20) << "the right viewport's panel";
    }
}

}  // namespace
