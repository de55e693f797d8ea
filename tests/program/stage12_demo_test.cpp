// The sample tree's stage 12 as the user sees it: its demo ("demo:stg12:c7",
// "demo12.bin", the scientist's walker) run as a whole program twice side by
// side: he jumps onto the shuttle truck and rides it from its near end to its
// far end, walks off, shoots the container on his line (said once; its base
// stays), locks onto the target figure and breaks it (said once), and walks
// into the goal ring. The truck is never hit; the score is the points of what
// broke. The two exit reports agree and leave no block held; the probed
// frames show the sea's deep and light rows beside the yard, and the
// container standing on his line before the shot and its base alone after.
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
#include "tools/fixture/sample_stage12.h"

namespace {

const int kStage12RunFrames = fixture::kStage12DemoFrames + 60;
// The probed steps: standing after the container's shot, the shot still in
// flight; standing later, the container broken (its pieces fallen); on the
// last walk, short of the goal.
constexpr int kStage12IntactStep = fixture::kStage12DemoShotStep + 35;
constexpr int kStage12BrokenStep = fixture::kStage12DemoShotStep + 95;
constexpr int kStage12LastWalkStep = fixture::kStage12DemoFrames - 177;
// Each break is worth 20 points: the container, the figure and the shutter,
// which opens on its first frame (its group has no dynamite).
constexpr int kStage12BreakPoints = 20, kStage12Breaks = 3;
// The truck's deck is 36 long: what he walks on it while aboard.
constexpr float kStage12DeckLength = 36.0f;
constexpr int kStage12Width = 853, kStage12Height = 480;

// The sea's rows: blue above red and green, the deep rows (green below 120)
// and the light ones; the colour cycle blends each row toward the next, so
// the two blues of the grid show as these two ranges.
bool Stage12SeaBlue(uint8_t r, uint8_t g, uint8_t b) { return int(b) > int(r) + 60 && int(b) > int(g) + 20; }
bool Stage12DeepSea(uint8_t r, uint8_t g, uint8_t b) { return Stage12SeaBlue(r, g, b) && g < 120; }
bool Stage12LightSea(uint8_t r, uint8_t g, uint8_t b) { return Stage12SeaBlue(r, g, b) && g >= 120; }
// CONTA's container (0x2A6AA0) and its base platform (0x5A6068) as the
// stage's light shows them face on: the container's red well above the sea's,
// the base's blue above its red and green.
bool Stage12ContainerBox(uint8_t r, uint8_t g, uint8_t b) {
    return r >= 50 && r <= 66 && g >= 94 && g <= 110 && b >= 150 && b <= 176;
}
bool Stage12ContainerBase(uint8_t r, uint8_t g, uint8_t b) {
    return r >= 90 && r <= 110 && g >= 85 && g <= 101 && b >= 105 && b <= 121;
}

int Stage12Field(const std::string& report, const char* key) {
    const size_t at = report.find(key);
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + std::string(key).size());
}

// A truck line's positions: where the rider and the truck's body stood.
struct Stage12TruckLine {
    float x = 0, z = 0, truckX = 0, truckZ = 0;
};
bool Stage12ReadTruckLine(const std::string& line, const char* what, Stage12TruckLine* out) {
    const std::string format = std::string("TRUCK: player 0 ") + what + " at x=%f z=%f, the truck at x=%f z=%f";
    return std::sscanf(line.c_str(), format.c_str(), &out->x, &out->z, &out->truckX, &out->truckZ) == 4;
}

class Stage12DemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(12, run, step); }
};

TEST_F(Stage12DemoTest, TheWalkerRidesTheTruckBreaksTheContainerAndTheFigureAndReachesTheGoal) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg12:c7", AfterLogos(kStage12RunFrames),
                                    {kStage12IntactStep, kStage12BrokenStep, kStage12LastWalkStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage12RunFrames) + " blocks=0 ", 0), 0u) << report;
    // The breaks' points, no more (the truck he rode stays whole); the goal
    // touched near the ring.
    EXPECT_EQ(Stage12Field(report, " score="), kStage12Breaks * kStage12BreakPoints) << report;
    EXPECT_GT(Stage12Field(report, " ended="), 0) << report;
    float x = 0, y = 0, z = 0;
    const size_t goalAt = report.find(" at=");
    ASSERT_NE(goalAt, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + goalAt, " at=%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_NEAR(x, fixture::kStage12Goal[0], 60.0f) << report;

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string& err = errs[i];
        EXPECT_EQ(demotest::LinesStarting(err, "stg12 init: 1 Early tasks").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg12 free: 11 Own clean-up").size(), 1u) << err;
        EXPECT_EQ(
            demotest::LinesStarting(err, "sound: music \"" + std::string(fixture::kStage12Music) + "\" started").size(),
            1u)
            << err;
        // He boards the truck once, at its near end, and leaves it once, at
        // its far end: it carried him the whole leg, and he moved with it
        // (no more than the deck's length of his own steps besides).
        const std::vector<std::string> aboard = demotest::LinesStarting(err, "TRUCK: player 0 aboard");
        const std::vector<std::string> off = demotest::LinesStarting(err, "TRUCK: player 0 off");
        ASSERT_EQ(aboard.size(), 1u) << err;
        ASSERT_EQ(off.size(), 1u) << err;
        Stage12TruckLine on, left;
        ASSERT_TRUE(Stage12ReadTruckLine(aboard[0], "aboard", &on)) << aboard[0];
        ASSERT_TRUE(Stage12ReadTruckLine(off[0], "off", &left)) << off[0];
        EXPECT_NEAR(on.truckX, fixture::kStage12TruckNearEnd, 10.0f) << aboard[0];
        EXPECT_NEAR(left.truckX, fixture::kStage12TruckFarEnd, 1.0f) << off[0];
        const float carried = left.truckX - on.truckX, moved = left.x - on.x;
        EXPECT_GE(moved, carried) << aboard[0] << off[0];
        EXPECT_LE(moved, carried + kStage12DeckLength) << aboard[0] << off[0];
        EXPECT_NEAR(left.z, 0.0f, 1.0f) << off[0];
        // Never hit: no wreck.
        EXPECT_TRUE(demotest::LinesStarting(err, "TRUCK: destroyed").empty()) << err;
        // The container and then the figure break, each said once.
        EXPECT_EQ(demotest::LinesStarting(err, "CONTA: destroyed").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "FIG_QY: destroyed").size(), 1u) << err;
        const size_t offAt = err.find("TRUCK: player 0 off"), containerAt = err.find("CONTA: destroyed"),
                     figureAt = err.find("FIG_QY: destroyed");
        EXPECT_LT(offAt, containerAt) << err;
        EXPECT_LT(containerAt, figureAt) << err;
        // The intact probe comes before the break, the broken one after it.
        const size_t intactAt = err.find("play probe: stage 12 step " + std::to_string(kStage12IntactStep) + " ");
        const size_t brokenAt = err.find("play probe: stage 12 step " + std::to_string(kStage12BrokenStep) + " ");
        ASSERT_NE(intactAt, std::string::npos) << err;
        ASSERT_NE(brokenAt, std::string::npos) << err;
        EXPECT_LT(intactAt, containerAt) << err;
        EXPECT_GT(brokenAt, containerAt) << err;
    }

    const int w = kStage12Width, h = kStage12Height;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture intact = Frame(i, kStage12IntactStep);
        const ProbePicture broken = Frame(i, kStage12BrokenStep);
        const ProbePicture late = Frame(i, kStage12LastWalkStep);
        if (intact.width == 0 || broken.width == 0 || late.width == 0) continue;
        ASSERT_EQ(intact.width, kStage12Width);
        // The sea beside the yard: its deep and its light rows.
        for (const ProbePicture* p : {&intact, &late}) {
            EXPECT_GT(p->Count(0, 0, w, h, Stage12DeepSea), 1000);
            EXPECT_GT(p->Count(0, 0, w, h, Stage12LightSea), 1000);
        }
        // The container ahead of him, above his head in the middle of the
        // screen: standing whole on its base, then broken, its base showing
        // where the container stood, only pieces of the container left.
        const int x0 = w / 2 - 60, x1 = w / 2 + 60, y0 = h / 3, y1 = h / 2;
        const int boxBefore = intact.Count(x0, y0, x1, y1, Stage12ContainerBox);
        const int baseBefore = intact.Count(x0, y0, x1, y1, Stage12ContainerBase);
        const int boxAfter = broken.Count(x0, y0, x1, y1, Stage12ContainerBox);
        const int baseAfter = broken.Count(x0, y0, x1, y1, Stage12ContainerBase);
        EXPECT_GT(boxBefore, 500);
        EXPECT_LT(boxAfter, boxBefore / 2);
        EXPECT_GT(baseAfter, 60);
        EXPECT_GT(2 * baseAfter, 3 * baseBefore);
        // None of them on the last walk, far past them.
        EXPECT_EQ(late.Count(x0, y0, x1, y1, Stage12ContainerBase), 0);
    }
}

}  // namespace
