// The sample tree's stage 30 from the hero's own demo ("demo:stg30:c0:own",
// "demo30_c0.bin") run as a whole program twice side by side: he drops from
// the upper slab into the tunnel's tube and walks on down it while the tube
// fills with tumbling bursts about him, grinds the curved rail on the lower
// slab, rides the rocket beyond it and drops from it onto the deck below its
// destination. The grind and the ride are said once each in the debug
// output and the run ends with him standing on the deck. The two exit
// reports agree and leave no block held; the frames in the tube show the
// bursts.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage30.h"
#include "tools/fixture/sample_stage40_bursts.h"
#include "tools/fixture/sample_stage40_kinds.h"

namespace {

constexpr int kStage30OwnDemoLeadIn = 62;
// Steps in the tube, the bursts about him.
constexpr int kStage30TubeSteps[2] = {200, 300};

int Stage30OwnCount(const ProbePicture& p, uint32_t argb, int tolerance) {
    const int c[3] = {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
    return p.Count(0, 0, p.width, p.height, [&](uint8_t r, uint8_t g, uint8_t b) {
        return std::abs(r - c[0]) <= tolerance && std::abs(g - c[1]) <= tolerance && std::abs(b - c[2]) <= tolerance;
    });
}

class Stage30OwnDemoTest : public demotest::TwinDemoTest {};

TEST_F(Stage30OwnDemoTest, TheHeroWalksDownTheTubeAmongTheBurstsGrindsTheCurveAndRidesTheRocketToTheDeck) {
    const std::vector<int> probes = {kStage30TubeSteps[0], kStage30TubeSteps[1]};
    const int frames = kStage30OwnDemoLeadIn + fixture::kStage30HeroDemoFrames;
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg30:c0:own", AfterLogos(frames), probes, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(frames) + " blocks=0 ", 0), 0u) << report;
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(demotest::ReportedPlayer0(report, &x, &y, &z)) << report;
    EXPECT_LT(y, fixture::kStage30LowerSlab[1] + 20.0f) << "down in the tube: " << report;
    // On the deck: at its top, which stands above the slab, within its half
    // width of its centre.
    const VxVector& deck = fixture::kSampleStage30RocketDeck;
    EXPECT_NEAR(y, deck.y, 1.0f) << "on the deck: " << report;
    EXPECT_LT(std::hypot(x - deck.x, z - deck.z), fixture::kSpaceDeckHalf) << "on the deck: " << report;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg30 init: 1 ").size(), 1u) << errs[i];
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg30: player 0 grinds a rail").size(), 1u) << errs[i];
        EXPECT_EQ(demotest::LinesStarting(errs[i], "stg30: player 0 rides a rocket").size(), 1u) << errs[i];
        int bursts = 0;
        for (int step : kStage30TubeSteps)
            bursts += Stage30OwnCount(Frame(30, i, step), fixture::kSpaceBurstColour, 30);
        EXPECT_GE(bursts, 200) << "the bursts in the tube";
    }
}

}  // namespace
