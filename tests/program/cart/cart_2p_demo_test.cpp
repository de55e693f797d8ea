// The sample tree's race course 1 for two players: "demo:stg71:2p" plays
// "demo71_2p.bin" (both players drive round the circle), run as a whole
// program twice side by side. Both exit reports agree and hold no block; the
// kart line shows the six karts. On the probe frames the HUD shows in both
// halves of the screen (the clock label, the rank plate, the lap counter's
// slash and its 3, each in the colour of its frame in the sample atlas), and
// only the trailing player's view shows a marker: the leader's, on the
// leader's kart.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_kart_hud.h"

namespace {

constexpr int kTwoPlayerRunFrames = 3000;
constexpr int kTwoPlayerSteps[3] = {700, 1500, 2400};
// The sample tree's two-player markers: player 0's and player 1's.
constexpr uint32_t kFirstMarker = 0xFFFF4040u, kSecondMarker = 0xFF4040FFu;

std::string TwoPlayerReportValue(const std::string& report, const std::string& key) {
    const size_t at = report.find(" " + key + "=");
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() + 2;
    return report.substr(from, report.find_first_of(" \n", from) - from);
}

// Pixels of `p` in the rectangle within `tolerance` of the colour (ARGB).
int TwoPlayerPixels(const ProbePicture& p, int x0, int y0, int x1, int y1, uint32_t argb, int tolerance = 12) {
    const int cr = int(argb >> 16 & 0xFF), cg = int(argb >> 8 & 0xFF), cb = int(argb & 0xFF);
    return p.Count(x0, y0, x1, y1, [=](uint8_t r, uint8_t g, uint8_t b) {
        return std::abs(int(r) - cr) <= tolerance && std::abs(int(g) - cg) <= tolerance &&
               std::abs(int(b) - cb) <= tolerance;
    });
}

class CartTwoPlayerDemoTest : public demotest::TwinDemoTest {};

TEST_F(CartTwoPlayerDemoTest, BothHudHalvesShowAndOnlyTheTrailingViewShowsTheLeadersMarker) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg71:2p", std::to_string(kTwoPlayerRunFrames),
                                    {kTwoPlayerSteps[0], kTwoPlayerSteps[1], kTwoPlayerSteps[2]}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + std::to_string(kTwoPlayerRunFrames) + " blocks=0 ", 0), 0u) << report;
    const std::string kart = TwoPlayerReportValue(report, "kart");
    ASSERT_NE(kart.find('@'), std::string::npos) << report;
    EXPECT_EQ(kart.find('@'), 11u) << "six karts: " << report;  // "a,b,c,d,e,f"

    for (int run = 0; run < 2; ++run) {
        for (int step : kTwoPlayerSteps) {
            SCOPED_TRACE(testing::Message() << "run " << run << " step " << step);
            const ProbePicture p = Frame(71, run, step);
            ASSERT_GT(p.width, 0);
            const int w = p.width, h = p.height;
            // The HUD: player 0's rows in the upper half, player 1's in the
            // lower, each frame of the atlas in its own colour.
            for (int frame : {0, 29, 17, 10}) {
                SCOPED_TRACE(frame);
                const uint32_t colour = fixture::SampleKartHudFrameColour(frame);
                EXPECT_GE(TwoPlayerPixels(p, 0, 0, w, h / 2, colour), 100);
                EXPECT_GE(TwoPlayerPixels(p, 0, h / 2, w, h, colour), 100);
            }
            // The views side by side: player 0's on the left. Player 0's
            // marker shows only in player 1's view and the other way round,
            // and one of them shows.
            const int firstInOwn = TwoPlayerPixels(p, 0, 0, w / 2, h, kFirstMarker);
            const int secondInOwn = TwoPlayerPixels(p, w / 2, 0, w, h, kSecondMarker);
            const int first = TwoPlayerPixels(p, w / 2, 0, w, h, kFirstMarker);
            const int second = TwoPlayerPixels(p, 0, 0, w / 2, h, kSecondMarker);
            EXPECT_EQ(firstInOwn, 0);
            EXPECT_EQ(secondInOwn, 0);
            EXPECT_TRUE((first >= 200) != (second >= 200)) << first << " " << second;
            EXPECT_TRUE(first == 0 || second == 0) << first << " " << second;
        }
    }
}

}  // namespace
