// The sample tree's stage 43 as the user sees it: the walker's demo
// ("demo:stg43:c7", "demo43.bin") run as a whole program twice side by side.
// He walks onto cart 0, which seats him and rolls him along its path past
// the drill zone, lets him go at its end (his locked shots take a blade off
// the drill, said once in the debug output); he walks over the
// landing onto cart 1, which lets him go at its end and throws him in the
// final jump to the goal at the landing point, which ends the stage. Both
// exit reports agree, hold no block and show him seated twice (action 18,
// the seat request's action) and standing again after each ride; the probe
// frames show the glowing land near the start and the sky (planets A and B,
// the haze dome). Stage 53 in two-player play ("stage:53:10:2p") runs both
// viewports, each with its own panel.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage43.h"

namespace {

// The demo's frames after the logos before the stage's first step, and the
// steps it runs (the goal is touched before the end).
constexpr int kStage43DemoLeadIn = 432;
constexpr int kStage43DemoSteps = 900;
// Steps: the glow pad beside the start at its brightest (F = 32: sin(512 F)
// = 1), the sky ahead while he boards cart 0.
constexpr int kStage43GlowStep = 32, kStage43SkyStep = 100;

int Stage43Count(const ProbePicture& p, const uint8_t* rgb, int tolerance) {
    return p.Count(0, 0, p.width, p.height, [&](uint8_t r, uint8_t g, uint8_t b) {
        return std::abs(r - rgb[0]) <= tolerance && std::abs(g - rgb[1]) <= tolerance &&
               std::abs(b - rgb[2]) <= tolerance;
    });
}

// Bright grey pixels (the glow pad lit white).
int Stage43BrightGrey(const ProbePicture& p) {
    return p.Count(0, 0, p.width, p.height, [](uint8_t r, uint8_t g, uint8_t b) {
        return r > 120 && std::abs(r - g) <= 6 && std::abs(g - b) <= 6;
    });
}

std::vector<int> Stage43Actions(const std::string& report) {
    std::vector<int> out;
    const size_t at = report.find(" actions=");
    if (at == std::string::npos) return out;
    std::istringstream in(report.substr(at + 9, report.find(' ', at + 9) - (at + 9)));
    for (std::string n; std::getline(in, n, ',');) out.push_back(std::atoi(n.c_str()));
    return out;
}

class Stage43DemoTest : public demotest::TwinDemoTest {};

TEST_F(Stage43DemoTest, TheWalkerRidesBothCartsAndIsThrownToTheGoal) {
    const int frames = kStage43DemoLeadIn + kStage43DemoSteps;
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(
        RunBoth("demo:stg43:c7", AfterLogos(frames), {kStage43GlowStep, kStage43SkyStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(frames) + " blocks=0 ", 0), 0u) << report;
    // The goal ended the stage, with him at the landing point.
    EXPECT_EQ(report.find(" ended=-"), std::string::npos) << report;
    const size_t at = report.find(" at=");
    ASSERT_NE(at, std::string::npos) << report;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(report.c_str() + at, " at=%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_NEAR(x, fixture::kSampleStage43Goal[0], 60.0f) << report;
    EXPECT_NEAR(z, fixture::kSampleStage43Goal[2], 60.0f) << report;
    // Seated on each cart and standing again after each ride.
    const std::vector<int> actions = Stage43Actions(report);
    int seated = 0;
    for (size_t i = 0; i < actions.size(); ++i) {
        if (actions[i] != 18) continue;
        ++seated;
        EXPECT_LT(i + 1, actions.size()) << "he stands again: " << report;
    }
    EXPECT_GE(seated, 2) << report;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg43 init: 1 ").size(), 1u) << errs[i];
        // The walker's shots take a blade off the drill during the ride.
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg43: a blade comes off the drill").size(), 1u) << errs[i];
        EXPECT_GE(Stage43BrightGrey(Frame(43, i, kStage43GlowStep)), 1500) << "the glow pad lit white";
        const ProbePicture sky = Frame(43, i, kStage43SkyStep);
        EXPECT_GE(Stage43Count(sky, fixture::kStage43PlanetColours[0], 12), 800) << "planet A";
        EXPECT_GE(Stage43Count(sky, fixture::kStage43PlanetColours[1], 12), 800) << "planet B";
        EXPECT_GE(Stage43Count(sky, fixture::kStage43DomeColour, 12), 3000) << "the haze dome";
    }
}

// Stage 53 in two-player play: both walkers' viewports run, each drawn with
// its own panel once the start show is over, and the stage stands down with
// no block held.
TEST_F(Stage43DemoTest, Stage53RunsBothViewportsInTwoPlayerPlay) {
    // The step probed (the start show long over) and the run's frames.
    constexpr int kStage53ProbeStep = 600, kStage53Frames = 1300;
    // The panels' label colour.
    constexpr uint8_t kPanelLabel[3] = {255, 208, 64};
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("stage:53:10:2p", AfterLogos(kStage53Frames), {kStage53ProbeStep}, reports, errs));
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage53Frames) + " blocks=0 ", 0), 0u) << report;
    EXPECT_NE(report.find(" player1="), std::string::npos) << report;
    EXPECT_EQ(demotest::LinesStarting(errs[0], "stg53 init: 1 ").size(), 1u) << errs[0];
    EXPECT_EQ(reports[0], reports[1]);
    auto labels = [&](const ProbePicture& p, int x0, int x1) {
        return p.Count(x0, 0, x1, p.height / 4, [&](uint8_t r, uint8_t g, uint8_t b) {
            return std::abs(r - kPanelLabel[0]) <= 30 && std::abs(g - kPanelLabel[1]) <= 30 &&
                   std::abs(b - kPanelLabel[2]) <= 30;
        });
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture p = Frame(53, i, kStage53ProbeStep);
        ASSERT_GT(p.width, 0);
        EXPECT_GE(labels(p, 0, p.width / 2), 20) << "the left viewport's panel";
        EXPECT_GE(labels(p, p.width / 2, p.width), 20) << "the right viewport's panel";
    }
}

}  // namespace
