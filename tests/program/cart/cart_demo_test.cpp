// The sample tree's race course 1 as the kart demo plays it: "demo:stg71" run
// as a whole program twice side by side. Both exit reports agree and hold no
// block; the report's kart line shows six karts, the player's kart (slot 0)
// home first after three laps and the race ended with play-interrupt code 8
// at end counter 300. The probe frames show the road and the karts in their
// kinds' colours, and the gate's number board (material tag 72) in the
// course textures 72, 71 and 70 through the countdown, then 15 at the go.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_kart.h"
#include "tools/fixture/sample_kart_course.h"

namespace {

constexpr int kCartRunFrames = 5000;
// Stage steps: the camera's fly-in (every kart in view), then the countdown
// from behind the player's kart: 3, 2, 1 (the count turns at 360, 420 and
// 480), and the go.
constexpr int kFlyInStep = 100, kThreeStep = 330, kTwoStep = 390, kOneStep = 450, kGoStep = 520;

// The value of `key` in the report ("key=value", up to the next blank).
std::string ReportValue(const std::string& report, const std::string& key) {
    const size_t at = report.find(" " + key + "=");
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() + 2;
    return report.substr(from, report.find_first_of(" \n", from) - from);
}

std::vector<int> Numbers(const std::string& list) {
    std::vector<int> out;
    std::stringstream s(list);
    for (std::string item; std::getline(s, item, ',');) out.push_back(std::atoi(item.c_str()));
    return out;
}

// Pixels of `p` in [y0, y1) within `tolerance` of the colour (ARGB).
int ColourPixels(const ProbePicture& p, int y0, int y1, uint32_t argb, int tolerance) {
    const int cr = int(argb >> 16 & 0xFF), cg = int(argb >> 8 & 0xFF), cb = int(argb & 0xFF);
    return p.Count(0, y0, p.width, y1, [=](uint8_t r, uint8_t g, uint8_t b) {
        return std::abs(int(r) - cr) <= tolerance && std::abs(int(g) - cg) <= tolerance &&
               std::abs(int(b) - cb) <= tolerance;
    });
}

class CartDemoTest : public demotest::TwinDemoTest {};

TEST_F(CartDemoTest, ThePlayersKartWinsThreeLapsAndTheGateCountsDown) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg71", std::to_string(kCartRunFrames),
                                    {kFlyInStep, kThreeStep, kTwoStep, kOneStep, kGoStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + std::to_string(kCartRunFrames) + " blocks=0 ", 0), 0u) << report;

    // Six karts, slot 0 (the player's) first; its three laps; the end.
    const std::string kart = ReportValue(report, "kart");
    ASSERT_NE(kart.find('@'), std::string::npos) << report;
    const std::vector<int> order = Numbers(kart.substr(0, kart.find('@')));
    ASSERT_EQ(order.size(), 6u) << report;
    EXPECT_EQ(order[0], 0) << report;
    std::vector<bool> seen(6, false);
    for (int slot : order)
        if (slot >= 0 && slot < 6) seen[size_t(slot)] = true;
    for (int slot = 0; slot < 6; ++slot) EXPECT_TRUE(seen[size_t(slot)]) << slot << " " << report;
    const std::vector<int> laps = Numbers(ReportValue(report, "kartlaps"));
    ASSERT_EQ(laps.size(), 6u) << report;
    EXPECT_EQ(laps[0], 3) << report;
    // The rivals race too: two laps (22,620) in the race's frames (about
    // 2,670 for the player's three) and the end's 300 ask about three quarters
    // of a rival's least speed cap ((10 + 0.3) x 0.98: slot 5, leading).
    for (size_t i = 1; i < laps.size(); ++i) EXPECT_GE(laps[i], 2) << i << " " << report;
    EXPECT_EQ(ReportValue(report, "kartend"), "8@300") << report;

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // The fly-in: the road fills most of the frame and every kart shows
        // in its kind's colour (the player's kind 2, the rivals' kinds 3-7).
        const ProbePicture fly = Frame(71, run, kFlyInStep);
        ASSERT_GT(fly.width, 0);
        const uint32_t road = 0xFF000000u | uint32_t(fixture::kSampleKartRoadColour[0]) << 16 |
                              uint32_t(fixture::kSampleKartRoadColour[1]) << 8 | fixture::kSampleKartRoadColour[2];
        EXPECT_GE(ColourPixels(fly, 0, fly.height, road, 6), fly.width * fly.height / 2);
        for (int kind = 2; kind <= 7; ++kind) {
            SCOPED_TRACE(kind);
            EXPECT_GE(ColourPixels(fly, 0, fly.height, fixture::kSampleKartColours[kind], 12), 100);
        }
        // Not the story karts' colours: the race has none of kinds 0 and 1.
        EXPECT_EQ(ColourPixels(fly, 0, fly.height, fixture::kSampleKartColours[0], 12), 0);
        EXPECT_EQ(ColourPixels(fly, 0, fly.height, fixture::kSampleKartColours[1], 12), 0);

        // The countdown: the board in texture 72, 71, 70, then 15, in the
        // upper half of the frame, each alone.
        const struct {
            int step;
            int texture;
        } counts[4] = {{kThreeStep, 72}, {kTwoStep, 71}, {kOneStep, 70}, {kGoStep, 15}};
        for (const auto& c : counts) {
            SCOPED_TRACE(c.step);
            const ProbePicture p = Frame(71, run, c.step);
            ASSERT_GT(p.width, 0);
            for (int texture : {72, 71, 70, 15}) {
                SCOPED_TRACE(texture);
                const int n = ColourPixels(p, 0, p.height / 2, fixture::SampleCourseTextureColour(texture), 12);
                if (texture == c.texture) EXPECT_GE(n, 200);
                else EXPECT_EQ(n, 0);
            }
            // Behind the player's kart: its body fills the foot of the frame.
            EXPECT_GE(ColourPixels(p, p.height / 2, p.height, fixture::kSampleKartColours[2], 12), 5000);
        }
    }
}

}  // namespace
