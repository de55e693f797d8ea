// The sample tree's stage 3 as the user sees it: its demo ("demo:stg03",
// "demo03.bin", the hero) run as a whole program twice side by side: he
// walks over three rings into the bungee vine's end, which stretches under
// him, snaps back and flings him through the launch flight, high above the
// floor, onto the lower level by the landing point. He walks onto a rising
// platform, which lifts him to the ring above it, walks off it into a
// rolling vine's end, which carries him round its circle past the ring on
// its far side and throws him on onto the collapsing cliff; his coming sets
// its pieces shaking, they carry him a little below the floor, and he runs
// on across them into the goal ring beyond. The two exit reports agree and
// leave no block held; the probed frames show the floor, the bungee vine's
// chain beside him while he hangs on it, and him alone in the dark high
// above the floor in mid-flight.
// The menus' "stage:3" starts the stage too.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage3.h"

namespace {

// The demo's input, then a little more.
const int kStage3RunFrames = fixture::kStage3DemoFrames + 60;
// The probed steps: the hero walking on the floor; hanging on the bungee
// vine as it stretches (it caught him about 420 steps in); in the launch
// flight, high above the floor (the flight begins about 450 steps in and
// comes down about 1,100 steps in).
constexpr int kStage3WalkStep = 120, kStage3HangStep = 445, kStage3FlightStep = 600;
constexpr int kStage3Width = 853, kStage3Height = 480;
// The rings he can take: the three of the first line, the one above the
// platform's top (only its lift reaches it) and the one on the rolling
// vine's circle (off his line: only the vine carries him there).
constexpr int kStage3LineRings = 3, kStage3RideRings = 2;
// The most a shaking cliff piece moves up or down.
constexpr float kStage3CliffShake = 4.0f;

int Stage3Field(const std::string& report, const char* key) {
    const size_t at = report.find(key);
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + std::string(key).size());
}

// The floor's colour as lit (green above red and blue).
bool Stage3Floor(uint8_t r, uint8_t g, uint8_t b) { return int(g) > int(r) + 15 && int(g) > int(b) + 15; }
// The vine's pieces as lit (the sample tree's 0x2E8B2E): a deeper green than
// the floor's, with little red.
bool Stage3Vine(uint8_t r, uint8_t g, uint8_t b) { return int(g) > 90 && int(r) < 56 && int(b) < 56; }
// The sample hero's cyan body (no red, green and blue alike).
bool Stage3Hero(uint8_t r, uint8_t g, uint8_t b) {
    return int(r) < 40 && int(g) > 100 && int(b) > 100 && std::abs(int(g) - int(b)) < 40;
}

float Stage3Float(const std::string& report, const char* format) {
    float v = 0.0f;
    const std::string key = std::string(format).substr(0, std::string(format).find('='));
    const size_t at = report.find(key + "=");
    if (at == std::string::npos || std::sscanf(report.c_str() + at, format, &v) != 1) ADD_FAILURE() << key << report;
    return v;
}

class Stage3DemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(3, run, step); }
};

TEST_F(Stage3DemoTest, TheHeroRidesTheVinesThePlatformAndTheCliffIntoTheGoal) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg03", AfterLogos(kStage3RunFrames),
                                    {kStage3WalkStep, kStage3HangStep, kStage3FlightStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage3RunFrames) + " blocks=0 ", 0), 0u) << report;
    // Every ring: the line's and the two only the platform and the rolling
    // vine carry him to.
    EXPECT_EQ(Stage3Field(report, " rings="), kStage3LineRings + kStage3RideRings) << report;
    // Flown high above the floor; the lowest he came: on the cliff's shaking
    // pieces, below the lower level's floor by no more than their shake
    // (he never fell).
    EXPECT_GT(Stage3Float(report, "highest=%f"), 1000.0f) << report;
    const float lowest = Stage3Float(report, "lowest=%f");
    EXPECT_LT(lowest, fixture::kStage3LandingY - 0.5f) << report;
    EXPECT_GT(lowest, fixture::kStage3LandingY - kStage3CliffShake - 0.5f) << report;
    // The goal touched where its ring stands, beyond the cliff's gap, on the
    // lower level.
    EXPECT_GT(Stage3Field(report, " ended="), 0) << report;
    float x = 0, y = 0, z = 0;
    const size_t goalAt = report.find(" at=");
    ASSERT_NE(goalAt, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + goalAt, " at=%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_GT(x, fixture::kStage3GapX1) << report;
    EXPECT_NEAR(x, fixture::kStage3Goal[0], 40.0f) << report;
    EXPECT_NEAR(z, fixture::kStage3Goal[2], 40.0f) << report;
    EXPECT_NEAR(y, fixture::kStage3LandingY, 30.0f) << report;

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string& err = errs[i];
        EXPECT_EQ(demotest::LinesStarting(err, "stg03 init: 1 Land").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg03 free: 10 Stage motions").size(), 1u) << err;
    }
    const int w = kStage3Width, h = kStage3Height;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture walk = Frame(i, kStage3WalkStep);
        const ProbePicture hang = Frame(i, kStage3HangStep);
        const ProbePicture flight = Frame(i, kStage3FlightStep);
        if (walk.width == 0 || hang.width == 0 || flight.width == 0) continue;
        ASSERT_EQ(walk.width, kStage3Width);
        // The floor fills much of the lower half of the screen.
        EXPECT_GT(walk.Count(0, h / 2, w, h, Stage3Floor), w * h / 8);
        // Hanging on the bungee vine: its chain's pieces beside him, in the
        // upper half of the screen, where the walk shows none.
        EXPECT_GT(hang.Count(0, 0, w, h / 2, Stage3Vine), 1000);
        EXPECT_LT(walk.Count(0, 0, w, h / 2, Stage3Vine), 200);
        EXPECT_GT(hang.Count(0, 0, w, h, Stage3Hero), 5000);
        // In mid-flight: he is in the middle of the screen, the floor far
        // below out of sight (away from the HUD's green digits in the
        // corners, where the walk shows it everywhere).
        EXPECT_GT(flight.Count(w / 3, h / 5, 2 * w / 3, 3 * h / 4, Stage3Hero), 3000);
        EXPECT_LT(flight.Count(w / 4, h / 5, w, h, Stage3Floor), 100);
        EXPECT_GT(walk.Count(w / 4, h / 5, w, h, Stage3Floor), w * h / 4);
    }
}

// The menus' "stage:3" plays the stage with the hero: its module's first
// step is said and the hero stands on the floor.
TEST(Stage3MenuTest, StageThreeStartsFromTheMenus) {
    if (Program().empty() || Fixture().empty()) GTEST_SKIP() << "program paths not given";
    std::string report, err;
    ASSERT_NO_FATAL_FAILURE(demotest::RunFromMenus("stage:3", &report, &err));
    EXPECT_EQ(demotest::LinesStarting(err, "stg03 init: 1 Land").size(), 1u) << err;
    float x = 0, y = 1, z = 0;
    ASSERT_TRUE(demotest::ReportedPlayer0(report, &x, &y, &z)) << report;
    EXPECT_NEAR(y, fixture::kStage3FloorY, 0.5f) << report;
    EXPECT_GT(x, fixture::kStage3X0);
    EXPECT_LT(x, fixture::kStage3X1);
    EXPECT_LT(std::fabs(z), fixture::kStage3HalfZ) << report;
}

}  // namespace
