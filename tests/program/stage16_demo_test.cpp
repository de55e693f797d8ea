// The sample tree's stage 16 as the user sees it: the digger's own demo
// ("demo:stg16:c4:own", "demo16_c4.bin") run as a whole program twice side by
// side. From the start on the gorge floor he breaks the box with his spin,
// walks on west through where it stood (a standing box would hold him east
// of the rock wall, which his glide south would then miss) up against the
// stone head, grips it and pushes it west along its groove (it says where it
// came to rest), lets go and walks back east, glides into the
// wall, grabs it and digs into it at the warp, which sets him down beside the
// column's base (from the wall, the short walk after the warp would never
// reach the column); he rides the column up above 600, drifts out of it onto
// the upper land up against the floating rock and breaks it with his punch:
// its hiding place gives up the hunt's only piece, which ends the stage. The
// two exit reports agree and leave no block held; the stage was built and
// freed once and the digger's theme played. The probed frames show, while he
// rides, the vortex adding its light to what lies behind it (near-white
// pixels where the additive frames overlap), the column's flying rocks (the
// only warm brown in a view of sky and vortex), and, once he stands on the
// upper land, that land and nothing of the gorge floor's colour.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage16.h"

namespace {

// The demo starts some 68 steps into the stage (after its start); the run
// ends before the demo does (the stage takes the run's frames less some 56).
const int kStage16DemoStart = 68;
const int kStage16RunFrames = fixture::Stage16DemoSteps() + 110;
// The probed steps: riding the column, early in the ride (the vortex's
// frames overlapping across the view) and later (rocks flying about him
// against sky and vortex), and standing on the upper land before the punch.
const int kStage16RideStart = kStage16DemoStart + fixture::Stage16DemoRideStart();
const int kStage16RideStep = kStage16RideStart + 140;
const int kStage16RocksStep = kStage16RideStart + 240;
const int kStage16UpperStep = kStage16RideStart + fixture::kStage16DemoRide + fixture::kStage16DemoDrift - 35;
// The rows between the HUD's top lines and its bottom label.
constexpr int kStage16SceneTop = 100, kStage16SceneBottom = 400;

// Where two of the vortex's frames (each at most 0xD4 red, 0x50 green, 0xA0
// blue) and the sky behind them add up: a pale grey, above any one frame's
// green and the sky's.
bool Stage16Overlap(uint8_t r, uint8_t g, uint8_t b) { return r >= 180 && g >= 180 && b >= 180; }
// The lit colours of the two floors: the gorge's warm brown (and the rocks'),
// the upper land's green.
bool Stage16Warm(uint8_t r, uint8_t g, uint8_t b) { return r > g + 25 && g > b + 10; }
bool Stage16Green(uint8_t r, uint8_t g, uint8_t b) { return g > r + 40 && g > b + 30; }

// The actions of the report's action list, in order.
std::vector<int> Stage16Actions(const std::string& report) {
    std::vector<int> out;
    const size_t at = report.find(" actions=");
    if (at == std::string::npos) return out;
    const char* p = report.c_str() + at + 9;
    while (*p >= '0' && *p <= '9') {
        char* end = nullptr;
        out.push_back(int(std::strtol(p, &end, 10)));
        p = *end == ',' ? end + 1 : end;
    }
    return out;
}

// Whether `wanted` appear in `actions` in this order (others between them).
bool Stage16InOrder(const std::vector<int>& actions, const std::vector<int>& wanted) {
    size_t k = 0;
    for (int a : actions)
        if (k < wanted.size() && a == wanted[k]) ++k;
    return k == wanted.size();
}

class Stage16DemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(16, run, step); }
};

TEST_F(Stage16DemoTest, TheDiggerBreaksTheBoxPushesTheHeadTakesTheWarpRidesTheColumnAndBreaksTheRock) {
    const std::vector<int> probes = {kStage16RideStep, kStage16RocksStep, kStage16UpperStep};
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg16:c4:own", AfterLogos(kStage16RunFrames), probes, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage16RunFrames) + " blocks=0 ", 0), 0u) << report;
    // The spin (77) at the box; the grip (22) and the push (14) at the head;
    // the wall held (69) and dug into (65) at the warp. The report lists the
    // first 24 actions only, which the route fills before the rock: the dash
    // punch and the piece it gave up show in the score and the place below.
    EXPECT_TRUE(Stage16InOrder(Stage16Actions(report), {77, 22, 14, 69, 65})) << report;
    // He rose above the dividing height.
    const size_t at = report.find(" highest=");
    ASSERT_NE(at, std::string::npos) << report;
    EXPECT_GT(std::atof(report.c_str() + at + 9), 700.0) << report;
    // The rock's piece (500 points) ended the stage while he stood on the
    // upper land east of the column, short of where the rock floated.
    EXPECT_NE(report.find(" score=500 "), std::string::npos) << report;
    const size_t before = report.find(" at=");
    ASSERT_NE(before, std::string::npos) << report;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(report.c_str() + before + 4, "%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_NEAR(y, fixture::kStage16UpperY, 0.5f) << report;
    EXPECT_GT(x, fixture::kStage16UpperMiddleX0) << report;
    EXPECT_LT(x, fixture::kStage16Rock[0]) << report;

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string& err = errs[i];
        EXPECT_EQ(demotest::LinesStarting(err, "stg16 init: 1 Early tasks").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg16 free: 11 Own clean-up").size(), 1u) << err;
        EXPECT_EQ(
            demotest::LinesStarting(err, "sound: music \"" + std::string(fixture::kStage16DemoMusic) + "\" started")
                .size(),
            1u)
            << err;
        // He pushed the head west along its groove from end A (byte 0) and
        // it came to rest more than 5 of the groove's 60 units along it:
        // above byte 255 x 5 / 60 = 21.
        const std::vector<std::string> rests = demotest::LinesStarting(err, "stg16 head: at rest at byte ");
        ASSERT_FALSE(rests.empty()) << err;
        const int byte = std::atoi(rests.back().c_str() + std::strlen("stg16 head: at rest at byte "));
        EXPECT_GT(byte, 21) << rests.back();
        EXPECT_LT(byte, 255) << rests.back();
    }

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture ride = Frame(i, kStage16RideStep);
        const ProbePicture rocks = Frame(i, kStage16RocksStep);
        const ProbePicture upper = Frame(i, kStage16UpperStep);
        if (ride.width == 0 || rocks.width == 0 || upper.width == 0) continue;
        const int w = ride.width, top = kStage16SceneTop, bottom = kStage16SceneBottom;
        const int area = w * (bottom - top);
        // Riding: the vortex's frames add up where they overlap.
        EXPECT_GT(ride.Count(0, top, w, bottom, Stage16Overlap), area / 50);
        // Later in the ride the view holds sky and vortex, no floor: its warm
        // brown is the column's flying rocks.
        EXPECT_GT(rocks.Count(0, top, w, bottom, Stage16Warm), area / 1000);
        EXPECT_EQ(rocks.Count(0, top, w, bottom, Stage16Green), 0);
        // On the upper land: its green fills much of the view, the gorge
        // floor's brown none of it.
        EXPECT_GT(upper.Count(0, top, w, bottom, Stage16Green), area / 4);
        EXPECT_LT(upper.Count(0, top, w, bottom, Stage16Warm), area / 200);
    }
}

}  // namespace
