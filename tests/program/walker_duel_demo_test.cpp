// The walkers' two-player specials seen in the sample tree's two-player demo
// of stage 39 ("demo:stg39:2p"), headless: both walkers leave the start show;
// at ten rings player 0 (the scientist's walker) starts level 1 with its
// voice 0x662 and fires sixteen missiles at the fox pilot's walker some 20
// units ahead, which reach it, at twenty level 2 (0x664) fires 18 barrage
// shots, which reach it, at thirty level 3 (0x666) fires the beam and holds
// action 65. Two runs side by side give the same exit report and leave no
// block held; frames drawn off-screen show the missiles' squares, the barrage
// shots' models and the beam; the scientist's walker's own one-player demo
// fires no special. Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_walker_files.h"
#include "tools/fixture/sample_walker_stage39.h"

namespace {

// The whole run: the stage's start, the start show, the specials' poses and
// the demo until some 200 frames before its input runs out.
constexpr int kSpecialsRunFrames = fixture::kStage39DuelFrames + 250;

std::vector<int> SpecialsReportActions(const std::string& report) {
    std::vector<int> out;
    const size_t at = report.find(" actions=");
    if (at == std::string::npos) return out;
    std::istringstream in(report.substr(at + 9, report.find(' ', at + 9) - at - 9));
    for (std::string item; std::getline(in, item, ',');) out.push_back(std::atoi(item.c_str()));
    return out;
}

// The step a "... (step N)" line names; -1 without one.
int SpecialsLineStep(const std::string& line) {
    const size_t at = line.rfind("(step ");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 6);
}

// The specials' lines of player 0, hits apart, in their order.
std::vector<std::string> SpecialsEvents(const std::string& err) {
    std::vector<std::string> out;
    for (std::string line : demotest::LinesStarting(err, "walker special: player 0 ")) {
        const size_t step = line.rfind(" (step ");
        out.push_back(step == std::string::npos ? line : line.substr(0, step));
    }
    return out;
}

class WalkerSpecialsDemoTest : public demotest::TwinDemoTest {
protected:
    // One more run on the first tree with probe frames at `steps`.
    void RunProbed(const std::string& frontend, int frames, const std::vector<int>& steps, std::string* report) {
        std::string probes;
        for (int step : steps) probes += (probes.empty() ? "" : ",") + std::to_string(step);
        const std::vector<Env> env = {{"DISPLAY", nullptr},
                                      {"WAYLAND_DISPLAY", nullptr},
                                      {"KORVALE_HEADLESS", nullptr},
                                      {"KORVALE_FRAMES", AfterLogos(frames)},
                                      {"KORVALE_FRONTEND", frontend},
                                      {"KORVALE_EXIT_REPORT", "1"},
                                      {"KORVALE_DEBUG_OUTPUT", "1"},
                                      {"KORVALE_PLAY_PROBE", probes},
                                      {"KORVALE_PLAY_PROBE_ONLY", "1"},
                                      {"KORVALE_PLAY_PROBE_IMAGE", images_[0]},
                                      {"XDG_RUNTIME_DIR", runtimes_[0]}};
        Child run = Start({Program()}, games_[0], env, "specials");
        ASSERT_EQ(Wait(run, 300), 0) << ReadAll(run.err);
        *report = ReadAll(run.out);
    }
};

TEST_F(WalkerSpecialsDemoTest, ThePlayerFiresTheThreeSpecialsAtTheFoxPilotsWalker) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg39:2p", AfterLogos(kSpecialsRunFrames), {1}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kSpecialsRunFrames) + " blocks=0 ", 0), 0u) << report;
    EXPECT_NE(report.find(" rings=30 "), std::string::npos) << report;

    // The three levels in turn, each with its voice and its attack.
    const std::vector<std::string> expected = {
        "walker special: player 0 starts level 1 (voice 0x662)",
        "walker special: player 0 fires 16 missiles at player 1",
        "walker special: player 0 starts level 2 (voice 0x664)",
        "walker special: player 0 fires 18 barrage shots at player 1",
        "walker special: player 0 starts level 3 (voice 0x666)",
        "walker special: player 0 fires the beam",
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(SpecialsEvents(errs[i]), expected) << errs[i];
        EXPECT_FALSE(demotest::LinesStarting(errs[i], "walker special: a missile hits player 1").empty()) << errs[i];
        EXPECT_FALSE(demotest::LinesStarting(errs[i], "walker special: a barrage shot hits player 1").empty())
            << errs[i];
    }
    EXPECT_EQ(demotest::LinesStarting(errs[0], "walker special:"), demotest::LinesStarting(errs[1], "walker special:"));

    // Both leave the start show (54); player 0 goes through the barrage's
    // action 64 and then the beam's 65.
    const std::vector<int> actions = SpecialsReportActions(report);
    ASSERT_FALSE(actions.empty()) << report;
    EXPECT_EQ(actions.front(), 54) << report;
    const auto barrage = std::find(actions.begin(), actions.end(), 64);
    ASSERT_NE(barrage, actions.end()) << report;
    EXPECT_NE(std::find(barrage, actions.end(), 65), actions.end()) << report;
    const size_t other = report.find(" actions1=");
    ASSERT_NE(other, std::string::npos) << report;
    EXPECT_EQ(report.compare(other + 10, 3, "54,"), 0) << report;

    // The frames: the missiles just after their launch, the barrage on its
    // way, the beam grown; player 0's view is the left half.
    int missiles = -1, shots = -1, beam = -1;
    for (const std::string& line : demotest::LinesStarting(errs[0], "walker special: player 0 fires")) {
        if (line.find("missiles") != std::string::npos) missiles = SpecialsLineStep(line);
        if (line.find("barrage") != std::string::npos) shots = SpecialsLineStep(line);
        if (line.find("beam") != std::string::npos) beam = SpecialsLineStep(line);
    }
    ASSERT_GT(missiles, 0);
    ASSERT_GT(shots, 0);
    ASSERT_GT(beam, 0);
    const std::vector<int> steps = {missiles - 2, missiles + 6, shots - 2, shots + 20, beam - 2, beam + 60};
    std::string probed;
    ASSERT_NO_FATAL_FAILURE(RunProbed("demo:stg39:2p", kSpecialsRunFrames, steps, &probed));
    EXPECT_EQ(probed, report);
    // The missile's square: WALKTEX entry 3 (violet) added up toward white.
    auto missilePixel = [](uint8_t r, uint8_t g, uint8_t b) { return b > 200 && r > 120 && g + 20 < r; };
    // The barrage shot: its model's red (255, 40, 40), lit by the stage's light.
    const uint8_t* red = fixture::kWalkerSampleSpecialColours[0][0];
    ASSERT_GT(red[0], 4 * red[1]);
    auto shotPixel = [](uint8_t r, uint8_t g, uint8_t b) { return r > 80 && r > 3 * g && g + 12 > b && b + 12 > g; };
    // The beam: its nodes' orange and yellow, bright.
    auto beamPixel = [](uint8_t r, uint8_t g, uint8_t b) { return r > 200 && g > 60 && g < 190 && b < 80; };
    // (The HUD's yellow words lie above row 100, its gauges below row 400.)
    struct Look {
        int before, after;
        bool (*pick)(uint8_t, uint8_t, uint8_t);
        int top, bottom, least;
        const char* what;
    };
    const Look looks[] = {{steps[0], steps[1], +missilePixel, 0, 480, 5000, "missiles"},
                          {steps[2], steps[3], +shotPixel, 0, 480, 300, "barrage shots"},
                          {steps[4], steps[5], +beamPixel, 100, 400, 500, "beam"}};
    for (const Look& look : looks) {
        SCOPED_TRACE(look.what);
        const ProbePicture before = Frame(39, 0, look.before);
        const ProbePicture after = Frame(39, 0, look.after);
        if (before.width == 0 || after.width == 0) continue;
        const int half = after.width / 2;
        EXPECT_LT(before.Count(0, look.top, half, look.bottom, look.pick), look.least / 10);
        EXPECT_GT(after.Count(0, look.top, half, look.bottom, look.pick), look.least);
    }
}

// The scientist's walker alone on the same tree ("demo:stg39:c7:own"): no
// special is offered outside two-player play and the duel stage.
TEST_F(WalkerSpecialsDemoTest, TheOnePlayerDemoFiresNoSpecial) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(
        RunBoth("demo:stg39:c7:own", AfterLogos(fixture::kStage39DemoFrames + 80), {1}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(demotest::LinesStarting(errs[i], "walker special:").empty()) << errs[i];
    EXPECT_EQ(SpecialsReportActions(reports[0]), (std::vector<int>{0, 1, 0})) << reports[0];
}

}  // namespace
