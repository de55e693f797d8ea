// The fox's own demo of the sample stage along its line of flyers, walkers
// and bombers ("demo:stg00:c2:own", "demo00_c2.bin"), run as a whole program
// twice side by side: he touches the gunship's switch and the gunship flies
// its bombing run, dropping its three bombs; he passes the route flyer's
// trigger and it flies off its route; he flies over the walker's spikes and
// comes down on its body, which bursts with its spikes; the standing gunner
// fires its volleys as he passes, the monkey throws its bombs; the swooper
// dives past him and his tail attack destroys it; the beetle flies in and
// fires a burst; he is never lost. The two exit reports agree and leave no
// block held, and the debug output says each of these once per event. The
// probed frames show the gunship overhead and the walker's spikes beside the
// line, then the swooper low in its dive. Runs the built program and the
// fixture builder (paths in KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "src/enemy/e_batabata.h"
#include "src/enemy/e_shouko.h"
#include "src/enemy/e_uni.h"
#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage0_flyers.h"

namespace {

using demotest::LinesStarting;

// The steps probed: the gunship passing overhead on its run with the walker
// and its spikes ahead on the line, and the swooper low in its dive ahead
// (it dives from step 850 or so and is destroyed before step 880).
constexpr int kGunshipStep = 560, kSwoopStep = 870;

int FlyersReportScore(const std::string& report) {
    const size_t at = report.find(" score=");
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + 7);
}

std::vector<int> FlyersReportActions(const std::string& report) {
    std::vector<int> out;
    const size_t at = report.find(" actions=");
    if (at == std::string::npos) return out;
    std::istringstream in(report.substr(at + 9, report.find(' ', at + 9) - at - 9));
    for (std::string item; std::getline(in, item, ',');) out.push_back(std::atoi(item.c_str()));
    return out;
}

// Pixels of the picture in the rectangle whose colour keeps the relation of
// the channels the sample colour has (lit, its brightness changes).
int FlyersOliveCount(const ProbePicture& pic, int x0, int y0, int x1, int y1) {
    const uint8_t* c = kShoukoBodyColour;  // green strongest, red near it, blue about half
    return pic.Count(x0, y0, x1, y1, [&](uint8_t r, uint8_t g, uint8_t b) {
        return g > r && g > b && std::abs(int(r) * c[1] - int(c[0]) * g) < 40 * g &&
               std::abs(int(b) * c[1] - int(c[2]) * g) < 40 * g;
    });
}
int FlyersGreenCount(const ProbePicture& pic, int x0, int y0, int x1, int y1) {
    return pic.Count(x0, y0, x1, y1, [](uint8_t r, uint8_t g, uint8_t b) { return g > r + 60 && g > b + 60; });
}
int FlyersMagentaCount(const ProbePicture& pic, int x0, int y0, int x1, int y1) {
    return pic.Count(x0, y0, x1, y1, [](uint8_t r, uint8_t g, uint8_t b) { return r > g + 60 && b > g + 60; });
}

class Stage0FlyersDemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(0, run, step); }
};

TEST_F(Stage0FlyersDemoTest, TheFoxWakesTheGunshipDestroysTheWalkerAndTheSwooperAndDrawsFire) {
    const int runFrames = fixture::Stage0FlyerDemoSteps() + 60;
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(
        RunBoth("demo:stg00:c2:own", AfterLogos(runFrames), {kGunshipStep, kSwoopStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(runFrames) + " blocks=0 ", 0), 0u) << report;

    // The score: the ring near the start (10), the walker (100), the route
    // flyer that falls (500) and the swooper (100: the fox's tail attack is
    // not one of the spins that double it).
    EXPECT_EQ(FlyersReportScore(report), 10 + 100 + 500 + 100) << report;
    const std::vector<int> actions = FlyersReportActions(report);
    ASSERT_FALSE(actions.empty()) << report;
    EXPECT_EQ(std::count(actions.begin(), actions.end(), 57), 0) << "he is never lost: " << report;

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string& err = errs[i];
        // The switch of bit kStage0FlyerSwitchBit, once; its gunship's three bombs.
        EXPECT_EQ(
            LinesStarting(err, "E SHOUKO: switch "),
            std::vector<std::string>{"E SHOUKO: switch " + std::to_string(fixture::kStage0FlyerSwitchBit) + " touched"})
            << err;
        EXPECT_EQ(LinesStarting(err, "E SHOUKO: bomb "),
                  (std::vector<std::string>{"E SHOUKO: bomb 0 dropped", "E SHOUKO: bomb 1 dropped",
                                            "E SHOUKO: bomb 2 dropped"}))
            << err;
        EXPECT_EQ(LinesStarting(err, "E PATH: "), std::vector<std::string>{"E PATH: triggered"}) << err;
        EXPECT_GE(LinesStarting(err, "E 1000: volley").size(), 1u) << err;
        EXPECT_GE(LinesStarting(err, "E SARU: throw").size(), 1u) << err;
        // The swooper dives once and his tail attack destroys it; the beetle
        // flies in and fires.
        EXPECT_EQ(LinesStarting(err, "E BATABATA: "),
                  (std::vector<std::string>{"E BATABATA: swoop", "E BATABATA: destroyed"}))
            << err;
        EXPECT_EQ(LinesStarting(err, "E BEETON: burst").size(), 1u) << err;
        // The walker he comes down on from his flight: destroyed once, its
        // four spikes bursting.
        EXPECT_EQ(LinesStarting(err, "E UNI: destroyed").size(), 1u) << err;
        EXPECT_EQ(LinesStarting(err, "E UNI: spike burst").size(), 4u) << err;
    }

    // The pictures: the gunship's olive fuselage overhead, above the
    // horizon, and the walker's green spikes below it to the left (the HUD's
    // green digits lie above and left of the rectangle); later the
    // swooper's magenta low in its dive ahead.
    ASSERT_GT(kShoukoBodyColour[1], kShoukoBodyColour[0]);
    ASSERT_GT(kShoukoBodyColour[1], kShoukoBodyColour[2]);
    ASSERT_GT(kUniSpikeColour[1], kUniSpikeColour[0] + 100);
    ASSERT_GT(kUniSpikeColour[1], kUniSpikeColour[2] + 100);
    ASSERT_GT(kBatabataBodyColour[0], kBatabataBodyColour[1] + 100);
    ASSERT_GT(kBatabataBodyColour[2], kBatabataBodyColour[1] + 100);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture gunship = Frame(i, kGunshipStep);
        if (gunship.width == 0) continue;
        ASSERT_EQ(gunship.width, 853);
        ASSERT_EQ(gunship.height, 480);
        EXPECT_GT(FlyersOliveCount(gunship, 0, 0, 853, 200), 200);
        EXPECT_GT(FlyersGreenCount(gunship, 150, 120, 600, 330), 200);
        EXPECT_EQ(FlyersMagentaCount(gunship, 0, 0, 853, 480), 0);
        const ProbePicture swoop = Frame(i, kSwoopStep);
        if (swoop.width == 0) continue;
        EXPECT_GT(FlyersMagentaCount(swoop, 250, 120, 600, 300), 200);
    }
}

}  // namespace
