// The sample tree's stage 14 as the user sees it: its demo ("demo:stg14",
// "demo14.bin", the hero) run as a whole program twice side by side. He runs
// along the night road over the shaking lanes of the open stretch (cracked
// under him), past the roadside models, the road block and the rail block,
// into the goal ring; the lanes he left fall behind him, never taking him
// down, and the lane of the same trigger raised beside the road ahead falls
// in front of the camera, from above the horizon to below it. The two exit
// reports agree and leave no block held; the stage's own data was all there.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage14.h"
#include "tools/fixture/sample_stage14_lanes.h"

namespace {

const int kStage14RunFrames = fixture::kStage14DemoFrames + 60;
// The probed steps: on the cracked lanes of the open stretch; the raised lane
// ahead cracked, before its fall; the same lane while it falls.
constexpr int kStage14OnLanesStep = 300, kStage14BeforeFallStep = 340, kStage14FallingStep = 380;
constexpr int kStage14Width = 853, kStage14Height = 480;

int Stage14Field(const std::string& report, const char* key) {
    const size_t at = report.find(key);
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + std::string(key).size());
}

// The cracked slab's colour (0x5A5058) as the stage's light shows it: a
// violet grey, red above green (the road's grey has them equal).
bool Stage14CrackedLane(uint8_t r, uint8_t g, uint8_t b) {
    return r >= 70 && r <= 100 && g >= 60 && g <= 85 && b >= 78 && b <= 100 && int(r) - int(g) >= 5;
}
// The night sky (0x142458), drawn unlit with fog off.
bool Stage14Sky(uint8_t r, uint8_t g, uint8_t b) {
    return std::abs(int(r) - 0x14) < 8 && std::abs(int(g) - 0x24) < 8 && std::abs(int(b) - 0x58) < 8;
}

// The mean row of the picked pixels of the picture's upper 360 rows (the HUD's
// prompt lies below), and their count.
template <typename Pick>
double MeanRow(const ProbePicture& pic, Pick pick, int* count) {
    double sum = 0;
    *count = 0;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < pic.width; ++x) {
            const uint8_t* p = pic.At(x, y);
            if (pick(p[0], p[1], p[2])) {
                sum += y;
                ++*count;
            }
        }
    return *count > 0 ? sum / *count : -1.0;
}

class Stage14DemoTest : public demotest::TwinDemoTest {};

TEST_F(Stage14DemoTest, TheHeroRunsOverTheShakingLanesWhichFallBehindHimIntoTheGoal) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg14", AfterLogos(kStage14RunFrames),
                                    {kStage14OnLanesStep, kStage14BeforeFallStep, kStage14FallingStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage14RunFrames) + " blocks=0 ", 0), 0u) << report;
    // The goal touched on the road's line at the ring, all five rings on the way.
    EXPECT_GT(Stage14Field(report, " ended="), 0) << report;
    float x = 0, y = 0, z = 0;
    const size_t goalAt = report.find(" at=");
    ASSERT_NE(goalAt, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + goalAt, " at=%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_NEAR(x, fixture::kStage14GoalX, 60.0f) << report;
    EXPECT_NEAR(y, 0.0f, 1.0f) << report;
    EXPECT_NEAR(z, 0.0f, 20.0f) << report;
    EXPECT_EQ(Stage14Field(report, " rings="), 5) << report;
    // The lanes he ran over shook under him but fell only after he had left
    // them: he was never carried down with one (a fallen lane rests 60 below).
    float lowest = 0;
    ASSERT_EQ(std::sscanf(report.c_str() + report.find(" lowest="), " lowest=%f", &lowest), 1) << report;
    EXPECT_GT(lowest, -fixture::kStage14LaneFall / 10.0f) << report;

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string& err = errs[i];
        EXPECT_EQ(demotest::LinesStarting(err, "stg14 init: 1 Early tasks").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg14 free: 11 Own clean-up").size(), 1u) << err;
        // A demo plays the rival's theme.
        EXPECT_EQ(
            demotest::LinesStarting(err, "sound: music \"" + std::string(fixture::kStage14RivalTheme) + "\" started")
                .size(),
            1u)
            << err;
        // The stage's own items were all in the tree: nothing said missing.
        EXPECT_EQ(err.find("stage 14: "), std::string::npos) << err;
        for (const char* item :
             {"korvaleStg14Sky", "korvaleStg14Visibility", "korvaleStg14Lane", "korvaleStg14Road", "korvaleStg14Rail",
              "korvaleStg14Arrow", "korvaleStg14Battle", "korvalePaths0014", "korvaleDeathZones0014"})
            EXPECT_EQ(err.find("stage data " + std::string(item)), std::string::npos) << item << "\n" << err;
    }

    const int w = kStage14Width, h = kStage14Height;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture onLanes = TwinDemoTest::Frame(14, i, kStage14OnLanesStep);
        const ProbePicture before = TwinDemoTest::Frame(14, i, kStage14BeforeFallStep);
        const ProbePicture falling = TwinDemoTest::Frame(14, i, kStage14FallingStep);
        if (onLanes.width == 0 || before.width == 0 || falling.width == 0) continue;
        ASSERT_EQ(onLanes.width, w);
        // The night sky above the road in every frame.
        for (const ProbePicture* pic : {&onLanes, &before, &falling})
            EXPECT_GT(pic->Count(0, 0, w, h / 2, Stage14Sky), w * h / 8);
        // On the open stretch the cracked lanes under him fill much of the
        // lower half.
        EXPECT_GT(onLanes.Count(0, h / 2, w, h, Stage14CrackedLane), w * h / 16);
        // The raised lane ahead, cracked, stands above the horizon; 40 steps
        // later, nearer (which would raise it in the picture), it has dropped
        // well down the picture: it falls.
        int beforeCount = 0, fallingCount = 0;
        const double beforeRow = MeanRow(before, Stage14CrackedLane, &beforeCount);
        const double fallingRow = MeanRow(falling, Stage14CrackedLane, &fallingCount);
        EXPECT_GT(beforeCount, 200);
        EXPECT_GT(fallingCount, 200);
        EXPECT_LT(beforeRow, h / 2.0 - 10.0);
        EXPECT_GT(fallingRow, beforeRow + 20.0);
    }
}

}  // namespace
