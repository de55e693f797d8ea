// The sample tree's guard-robot arena of stage 61 as the user sees it: the
// walker's demo ("demo:boss_flare:c7", "demo61.bin") run twice side by side,
// headless, through the robot's introduction and on, with equal exit reports,
// no block left and the arena's music started once. The robot says its states:
// the introduction, the take-off, two sweeps, the landing and a missile salvo,
// then the walker's one lock-on volley hits the cockpit in flight. The probed
// frames show the robot, the tracers of its sweep, the floor lit under it by
// its silhouette and the smoke of its missiles.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_sentinark.h"
#include "tools/fixture/sample_sentinark_parts.h"
#include "tools/fixture/sample_sentinark_robots.h"

namespace {

class SentinarkDemoTest : public demotest::TwinDemoTest {};

// The probed steps: the first sweep with the machine gun firing, the robot
// standing for its salvo before the missiles' smoke has spread, and later in
// the salvo with the smoke ribbons out.
constexpr int kSentinarkSweepStep = 620, kSentinarkSalvoStep = 1440, kSentinarkSmokeStep = 1520;

uint8_t SentinarkChannel(uint32_t argb, int shift) { return uint8_t((argb >> shift) & 0xFFu); }

bool SentinarkNear(const uint8_t* p, uint32_t argb, int tolerance) {
    return std::abs(p[0] - SentinarkChannel(argb, 16)) <= tolerance &&
           std::abs(p[1] - SentinarkChannel(argb, 8)) <= tolerance &&
           std::abs(p[2] - SentinarkChannel(argb, 0)) <= tolerance;
}

struct SentinarkCounts {
    int robot = 0;   // the robot's body colour
    int tracer = 0;  // the bullets' colour (its blue halved or whole)
    int lit = 0;     // floor lit well above its own colour, toward blue
    int smoke = 0;   // neutral greys of the smoke's range
};

SentinarkCounts SentinarkCount(const ProbePicture& pic) {
    SentinarkCounts c;
    const uint8_t* floor = fixture::kSentinarkFloorColour;
    const uint32_t bullet = fixture::kSentinarkBulletColour;
    const uint32_t bulletDim = (bullet & 0xFFFFFF00u) | (SentinarkChannel(bullet, 0) / 2u);
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            const uint8_t* p = pic.At(x, y);
            if (SentinarkNear(p, fixture::kSentinarkRobotColour, 2)) ++c.robot;
            else if (SentinarkNear(p, bullet, 16) || SentinarkNear(p, bulletDim, 16)) ++c.tracer;
            else if (p[0] > floor[0] + 30 && p[2] > floor[2] + 100 && p[2] > p[0] + 60) ++c.lit;
            else if (std::abs(p[0] - p[1]) < 6 && std::abs(p[1] - p[2]) < 6 && p[0] > 40 && p[0] < 120) ++c.smoke;
        }
    return c;
}

TEST_F(SentinarkDemoTest, TheWalkersDemoRunsAlikeTwice) {
    const int frames = fixture::kSentinarkWalkerDemoFrames;
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:boss_flare:c7", AfterLogos(frames), {}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_EQ(reports[0].rfind("window=0 frames=" + AfterLogos(frames) + " blocks=0 ", 0), 0u) << reports[0];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(demotest::LinesStarting(errs[i], "sound: music \"boss_01.adx\" started").size(), 1u) << errs[i];
    }
}

TEST_F(SentinarkDemoTest, TheRobotFightsItsFirstRoundAndTheWalkersLockOnHitsItsCockpitOnce) {
    const int frames = fixture::kSentinarkWalkerDemoFrames;
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:boss_flare:c7", AfterLogos(frames),
                                    {kSentinarkSweepStep, kSentinarkSalvoStep, kSentinarkSmokeStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_EQ(reports[0].rfind("window=0 frames=" + AfterLogos(frames) + " blocks=0 ", 0), 0u) << reports[0];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The introduction, take-off, sweep, turn back, sweep, turn back,
        // landing and salvo, in this order; then the rise and the next
        // take-off and sweep, on which the cockpit is hit in flight.
        const std::vector<std::string> states = demotest::LinesStarting(errs[i], "vorlesk: state ");
        const std::vector<std::string> expected = {"vorlesk: state 1", "vorlesk: state 2", "vorlesk: state 3",
                                                   "vorlesk: state 4", "vorlesk: state 3", "vorlesk: state 4",
                                                   "vorlesk: state 5", "vorlesk: state 8", "vorlesk: state 6",
                                                   "vorlesk: state 2", "vorlesk: state 3", "vorlesk: state 14"};
        ASSERT_GE(states.size(), expected.size()) << errs[i];
        EXPECT_EQ(std::vector<std::string>(states.begin(), states.begin() + long(expected.size())), expected)
            << errs[i];
        // One hit only: no second hit and no stunned robot.
        int hits = 0;
        for (const std::string& line : states) hits += line == "vorlesk: state 14" || line == "vorlesk: state 10";
        EXPECT_EQ(hits, 1) << errs[i];
        EXPECT_TRUE(demotest::LinesStarting(errs[i], "guard robots: Vorlesk").empty()) << errs[i];
    }
    const SentinarkCounts sweep = SentinarkCount(Frame(61, 0, kSentinarkSweepStep));
    const SentinarkCounts salvo = SentinarkCount(Frame(61, 0, kSentinarkSalvoStep));
    const SentinarkCounts smoke = SentinarkCount(Frame(61, 0, kSentinarkSmokeStep));
    // The robot is in view in all three.
    EXPECT_GT(sweep.robot, 1000);
    EXPECT_GT(salvo.robot, 300);
    EXPECT_GT(smoke.robot, 300);
    // The sweep's tracers: the bullets' colour well beyond the standing
    // robot's frame (where nothing fires but what the screen always shows).
    EXPECT_GT(sweep.tracer, salvo.tracer + 150) << sweep.tracer << " " << salvo.tracer;
    // The floor under the standing robot lit by its silhouette's light.
    EXPECT_GT(smoke.lit, 20);
    // The missiles' smoke ribbons: greys that were not there before.
    EXPECT_GT(smoke.smoke, 500);
    EXPECT_LT(salvo.smoke, 100);
}

}  // namespace
