// The sample tree's stage 17 as the user sees it: its demo ("demo:stg17",
// "demo17.bin", the hero) run as a whole program twice side by side. He runs
// along the city road and jumps into the paper stand, which breaks (20
// points) into pieces and eight white papers, passes the pole, the sand
// barrier and the police car, whose glows shine toward him, runs over the
// lanes of the open stretch and into the goal ring. The two exit reports
// agree and leave no block held; the stage's own data was all there.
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
#include "tools/fixture/sample_stage17.h"

namespace {

const int kStage17RunFrames = fixture::kStage17DemoFrames + 60;
// The probed steps: running toward the stand; the papers in the air after
// the break; the police car near, ahead on his left, the papers long gone.
constexpr int kStage17BeforeStep = 250, kStage17PapersStep = 310, kStage17CarStep = 520;
constexpr int kStage17Width = 853, kStage17Height = 480;
// The HUD's prompt (white letters) lies below this row.
constexpr int kStage17AbovePrompt = 360;

int Stage17Field(const std::string& report, const char* key) {
    const size_t at = report.find(key);
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + std::string(key).size());
}

// Saturated white: the papers (white, full bright) and the additive glows;
// nothing else of the stage's scene is that white (the car's body is a
// lit 235, 235, 245).
bool Stage17White(uint8_t r, uint8_t g, uint8_t b) { return r >= 250 && g >= 250 && b >= 250; }
// The pale day sky (0x8CA8CC), unlit with fog off.
bool Stage17Sky(uint8_t r, uint8_t g, uint8_t b) {
    return std::abs(int(r) - 0x8C) < 8 && std::abs(int(g) - 0xA8) < 8 && std::abs(int(b) - 0xCC) < 8;
}
// The car's body as lit.
bool Stage17CarBody(uint8_t r, uint8_t g, uint8_t b) {
    return r >= 200 && r < 250 && g >= 200 && g < 250 && b > r && b < 252;
}

class Stage17DemoTest : public demotest::TwinDemoTest {};

TEST_F(Stage17DemoTest, TheHeroBreaksThePaperStandPassesThePoliceCarAndReachesTheGoal) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg17", AfterLogos(kStage17RunFrames),
                                    {kStage17BeforeStep, kStage17PapersStep, kStage17CarStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage17RunFrames) + " blocks=0 ", 0), 0u) << report;
    // The goal touched at the ring on the road's line, with no miss on the way
    // (one start: a miss would play the stage again).
    EXPECT_GT(Stage17Field(report, " ended="), 0) << report;
    float x = 0, y = 0, z = 0;
    const size_t goalAt = report.find(" at=");
    ASSERT_NE(goalAt, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + goalAt, " at=%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_NEAR(x, fixture::kStage17GoalX, 60.0f) << report;
    EXPECT_NEAR(y, 0.0f, 1.0f) << report;
    EXPECT_NEAR(z, 0.0f, 20.0f) << report;
    // Five rings (10 each) and the stand's 20, once.
    EXPECT_EQ(Stage17Field(report, " rings="), 5) << report;
    EXPECT_EQ(Stage17Field(report, " score="), 5 * 10 + 20) << report;

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string& err = errs[i];
        EXPECT_EQ(demotest::LinesStarting(err, "stg17 init: 1 Early tasks").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg17 free: 11 Own clean-up").size(), 1u) << err;
        EXPECT_EQ(
            demotest::LinesStarting(err, "sound: music \"" + std::string(fixture::kStage17Music) + "\" started").size(),
            1u)
            << err;
        EXPECT_EQ(err.find("Player died"), std::string::npos) << err;
        // The stage's own items were all in the tree: nothing said missing.
        EXPECT_EQ(err.find("stage 17: "), std::string::npos) << err;
        for (const char* item : {"korvaleStg17Sky", "korvaleStg17Visibility", "korvaleStg17Lane", "korvaleStg17Robj",
                                 "korvaleStg17Pole", "korvaleStg17Paper", "korvaleStg17Barrier", "korvaleStg17Car",
                                 "korvaleTrafficCar17_", "korvaleDeathZones0017"})
            EXPECT_EQ(err.find("stage data " + std::string(item)), std::string::npos) << item << "\n" << err;
    }

    const int w = kStage17Width, h = kStage17Height, top = kStage17AbovePrompt;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture before = TwinDemoTest::Frame(17, i, kStage17BeforeStep);
        const ProbePicture papers = TwinDemoTest::Frame(17, i, kStage17PapersStep);
        const ProbePicture car = TwinDemoTest::Frame(17, i, kStage17CarStep);
        if (before.width == 0 || papers.width == 0 || car.width == 0) continue;
        ASSERT_EQ(before.width, w);
        for (const ProbePicture* pic : {&before, &papers, &car})
            EXPECT_GT(pic->Count(0, 0, w, h / 2, Stage17Sky), w * h / 8);
        // Before the break nothing white stands in the scene; after it the
        // papers fly above the road round the hero.
        EXPECT_LT(before.Count(0, 0, w, top, Stage17White), 20);
        EXPECT_GT(papers.Count(0, 0, w, top, Stage17White), 300);
        // The police car ahead on the left (its body), and its glows: white
        // beside it, the papers long gone.
        EXPECT_GT(car.Count(0, 0, w / 2, top, Stage17CarBody), 1000);
        EXPECT_GT(car.Count(0, 0, w / 2, top, Stage17White), 100);
        EXPECT_LT(car.Count(w / 2, 0, w, top, Stage17White), 20);
    }
}

}  // namespace
