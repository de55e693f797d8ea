// The hero's own demo of the sample stage 5 over its props ("demo:stg05:c0:own"),
// run as a whole program twice side by side on the configured 853 x 480
// screen: he breaks the two stacked wooden boxes, catches the animal the lower
// one frees, breaks the key box and takes the key, sets off one charge whose
// blast sets off the other, and hangs from the reel until it throws him. The
// exit report holds the score (20 a box, 100 a charge) and where the throw
// left him; the debug output the catch, the key and the group's count; the
// probed frames the boxes' debris, the icon row and the key's flight. Runs
// the built program and the fixture builder (paths in KORVALE_TEST_PROGRAM and
// KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_minimals.h"
#include "tools/fixture/sample_stage5.h"
#include "tools/fixture/sample_stage5_props.h"

namespace {

// The stage steps whose frames are probed: the lower box's debris flying,
// both boxes' debris spread round the hero, the icon row in with the caught
// animal, the debris gone, then the key's flight toward the screen's corner
// (two steps) and after it.
constexpr int kDebrisStep = 276, kSpreadStep = 330, kIconStep = 380, kClearedStep = 440, kFlightStep = 500,
              kLaterFlightStep = 510, kFlownStep = 530;
// The run ends a little after the demo's input.
const int kRunFrames = fixture::Stage5PropDemoFrames() + 60;

// The scores of these objects: 20 a box (the key box too), 100 a charge.
constexpr int kBoxScore = 20, kChargeScore = 100;
// The hero's hanging action on the reel and his jump.
constexpr int kHangAction = 51, kJumpAction = 6;
// The icon of an animal kind k shows global texture 140590 + n, n by kind 0-24.
constexpr int kIconTexture[25] = {17, 4, 13, 7, 2, 9, 11, 19, 5,  10, 16, 6, 18,
                                  14, 0, 15, 8, 1, 3, 20, 12, 21, 24, 23, 22};
// The wooden box's colour (its plain built-in shape and its pieces) and the
// key's stand-in colour, as the sample tree has no models for them.
constexpr uint8_t kWood[3] = {0xB0, 0x78, 0x38}, kKey[3] = {0xF0, 0xC0, 0x20};

// The lines of the debug output that contain `text`.
std::vector<std::string> LinesWith(const std::string& out, const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.find(text) != std::string::npos) lines.push_back(line);
    return lines;
}

bool Near(const uint8_t* c, const uint8_t* want, int tolerance) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(c[i]) - int(want[i])) > tolerance) return false;
    return true;
}

// The key-coloured pixels of a frame's upper left part, where the flight
// heads, away from the HUD's labels (top left, drawn in a yellow of their
// own) and from the middle, where the reel's handle (a similar gold) hangs
// ahead, with their mean position.
struct Blob {
    int count = 0;
    double x = 0, y = 0;
};
Blob KeyPixels(const ProbePicture& pic) {
    Blob b;
    for (int y = 0; y < pic.height / 2; ++y)
        for (int x = 0; x < 360 && x < pic.width; ++x) {
            if (x < 150 && y < 100) continue;
            if (!Near(pic.At(x, y), kKey, 24)) continue;
            ++b.count;
            b.x += x;
            b.y += y;
        }
    if (b.count > 0) {
        b.x /= b.count;
        b.y /= b.count;
    }
    return b;
}

// The props stand off the stage demo's line ("demo05.bin" keeps to z = 0,
// from the start along +x, down the pit to the goal): each is farther along
// +z than its rows' spawn range (600, squared 360,000 in stage 5's list), so
// none of them loads while that demo runs and its exit report stays as it was.
TEST(Stage5PropsLayoutTest, ThePropsStandBeyondTheSpawnRangeOfTheStageDemosLine) {
    constexpr float kSpawnRange = 600.0f;
    for (const fixture::SetPlacement& p : fixture::kStage5Props) {
        EXPECT_GT(p.z, kSpawnRange) << p.row;
        EXPECT_LT(p.z, fixture::kStage5FloorFarZ) << p.row;  // on the widened floor
    }
    EXPECT_EQ(fixture::kStage5GoalZ, 0.0f);
}

class Stage5PropsDemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(5, run, step); }
};

TEST_F(Stage5PropsDemoTest, TheHeroBreaksTheBoxesTakesTheKeySetsOffTheChargesAndRidesTheReel) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth(
        "demo:stg05:c0:own", AfterLogos(kRunFrames),
        {kDebrisStep, kSpreadStep, kIconStep, kClearedStep, kFlightStep, kLaterFlightStep, kFlownStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kRunFrames) + " blocks=0 ", 0), 0u) << report;

    // The score: three boxes (two wooden, the key box) and both charges; the
    // line holds no rings.
    const size_t scoreAt = report.find(" score=");
    ASSERT_NE(scoreAt, std::string::npos) << report;
    EXPECT_EQ(std::atoi(report.c_str() + scoreAt + 7), 3 * kBoxScore + 2 * kChargeScore) << report;
    const size_t ringsAt = report.find(" rings=");
    ASSERT_NE(ringsAt, std::string::npos) << report;
    EXPECT_EQ(std::atoi(report.c_str() + ringsAt + 7), 0) << report;

    // The reel: he hung from it, left it in a jump, and its throw (up, tilted
    // away from the reel's heading 0 about z, that is toward -x) set him down
    // on the floor well to its -x side, on its line.
    const size_t actsAt = report.find(" actions=");
    ASSERT_NE(actsAt, std::string::npos) << report;
    std::stringstream list(report.substr(actsAt + 9, report.find(' ', actsAt + 9) - actsAt - 9));
    std::vector<int> actions;
    for (std::string a; std::getline(list, a, ',');) actions.push_back(std::atoi(a.c_str()));
    size_t hang = 0;
    while (hang < actions.size() && actions[hang] != kHangAction) ++hang;
    ASSERT_LT(hang + 1, actions.size()) << report;
    EXPECT_EQ(actions[hang + 1], kJumpAction) << report;
    float x = 0, y = 0, z = 0;
    const size_t at = report.find(" player0=");
    ASSERT_NE(at, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + at, " player0=%f,%f,%f", &x, &y, &z), 3) << report;
    const fixture::SetPlacement& reel = fixture::kStage5Props[fixture::kStage5PropReel];
    EXPECT_LT(x, reel.x - 30.0f) << report;
    EXPECT_NEAR(y, 0.0f, 0.5f) << report;
    EXPECT_NEAR(z, reel.z, 5.0f) << report;

    // The debug output: one animal caught by player 0, of one of stage 5's
    // kinds; the key taken once; the charges of the group gone off one after
    // the other, counting 1 and then 0.
    int caughtKind = -1;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string> caught = LinesWith(errs[i], "animal of kind ");
        ASSERT_EQ(caught.size(), 1u) << errs[i];
        int kind = -1, player = -1;
        const size_t from = caught[0].find("animal of kind ");
        ASSERT_EQ(std::sscanf(caught[0].c_str() + from, "animal of kind %d caught by player %d", &kind, &player), 2)
            << caught[0];
        EXPECT_EQ(player, 0);
        EXPECT_GE(kind, 0);
        EXPECT_LT(kind, 21);
        caughtKind = kind;
        EXPECT_EQ(LinesWith(errs[i], "key: taken").size(), 1u) << errs[i];
        const std::vector<std::string> charges = LinesWith(errs[i], "dynamite: gone off");
        const std::string group = std::to_string(fixture::kStage5DynamiteGroup);
        ASSERT_EQ(charges.size(), 2u) << errs[i];
        EXPECT_EQ(charges[0], "dynamite: gone off; group " + group + " counts 1");
        EXPECT_EQ(charges[1], "dynamite: gone off; group " + group + " counts 0");
    }
    ASSERT_GE(caughtKind, 0);

    const uint32_t icon = fixture::AlPanelColour(kIconTexture[caughtKind]);
    const uint8_t iconRgb[3] = {uint8_t(icon >> 16), uint8_t(icon >> 8), uint8_t(icon)};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto wood = [](uint8_t r, uint8_t g, uint8_t b) {
            const uint8_t c[3] = {r, g, b};
            return Near(c, kWood, 4);
        };
        // Debris: the lower box's pieces fly round the hero; then those of
        // both spread over the screen's outer thirds, where no box stands;
        // later nothing of the boxes is left.
        const ProbePicture debris = Frame(i, kDebrisStep);
        if (debris.width == 0) continue;
        ASSERT_EQ(debris.width, 853);
        ASSERT_EQ(debris.height, 480);
        EXPECT_GT(debris.Count(0, 0, 853, 480, wood), 5000);
        const ProbePicture spread = Frame(i, kSpreadStep);
        if (spread.width == 0) continue;
        EXPECT_GT(spread.Count(0, 0, 284, 480, wood), 1000);
        EXPECT_GT(spread.Count(569, 0, 853, 480, wood), 500);
        const ProbePicture cleared = Frame(i, kClearedStep);
        if (cleared.width == 0) continue;
        EXPECT_EQ(cleared.Count(0, 0, 853, 480, wood), 0);

        // The icon row: the caught kind's icon, in its panel texture's colour,
        // a square in the bottom right, at the row's height (424 of 480).
        auto iconPixel = [&](uint8_t r, uint8_t g, uint8_t b) {
            return r == iconRgb[0] && g == iconRgb[1] && b == iconRgb[2];
        };
        const ProbePicture row = Frame(i, kIconStep);
        if (row.width == 0) continue;
        EXPECT_GT(row.Count(640, 400, 853, 450, iconPixel), 400);
        EXPECT_EQ(row.Count(0, 0, 853, 400, iconPixel), 0);
        EXPECT_EQ(debris.Count(0, 0, 853, 480, iconPixel), 0);  // none before the catch

        // The key's flight: after the take it is drawn toward the top left
        // corner (a wide screen's flight drifts left), nearer and smaller a
        // few steps on, then gone.
        const ProbePicture f0 = Frame(i, kFlightStep), f1 = Frame(i, kLaterFlightStep), f2 = Frame(i, kFlownStep);
        if (f0.width == 0 || f1.width == 0 || f2.width == 0) continue;
        const Blob b0 = KeyPixels(f0), b1 = KeyPixels(f1), b2 = KeyPixels(f2);
        EXPECT_GT(b0.count, 150);
        EXPECT_GT(b1.count, 40);
        EXPECT_LT(b1.count, b0.count);
        EXPECT_LT(b1.x, b0.x);
        EXPECT_LT(b1.y, b0.y);
        EXPECT_EQ(b2.count, 0);
    }
}

}  // namespace
