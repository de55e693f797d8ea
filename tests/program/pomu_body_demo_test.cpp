// The neutral garden from the hero's own demo ("demo:POMUMAIN:c0:own" with
// KORVALE_GARDEN_AREA=1, "demo90_c0.bin", and the sample tree's sealed garden
// record "garden_body.bin" as the garden save file: two children of garden 1
// and nothing else in that garden; he walks to the first and stays by it as
// it crawls about) run as a whole program twice side by side: both exit
// reports agree, the two creatures lived through every watched frame with
// their bodies (a shape tree of 40 nodes each), no block is left; frames in
// play as he walks there and waits show bodies, each with its ball above it and
// with their round shades darkening the floor under them. The creatures
// wander on their own, so the frames are taken every 30 steps along his walk
// and wait, and those that show a body near him are read (at least two).
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tests/support/garden_file_place.h"
#include "tools/fixture/sample_garden_body.h"

namespace {

// Frames of the run (the garden starts a few hundred frames in) and the
// garden steps whose frames are read: along the hero's walk to the first
// child and his wait by it, as many as the probe takes.
constexpr int kBodyDemoFrames = 1200;
const std::vector<int> kBodyDemoProbeSteps = {200, 230, 260, 290, 320, 350, 380, 410};
// A body nearer than this many pixels' worth is too far to read.
constexpr int kNearBodyPixels = 500;

// The neutral garden's floor (70, 150, 60) less the shade texel's 0x60 grey.
bool IsShadedFloor(uint8_t r, uint8_t g, uint8_t b) { return r <= 2 && std::abs(int(g) - 54) <= 3 && b <= 2; }
// The sample creature's body squares: blue well over red, over green.
bool IsBodyColour(uint8_t r, uint8_t g, uint8_t b) { return b > r + 60 && b > g + 20; }
// The neutral child's ball, 0xFFFFFF4C: red and green full, blue 0x4C.
bool IsBallColour(uint8_t r, uint8_t g, uint8_t b) { return r >= 253 && g >= 253 && std::abs(int(b) - 0x4C) <= 2; }

struct Spot {
    int x0, y0, x1, y1, pixels;
};

// The bodies on the picture: body-coloured pixels gathered into spots, a
// pixel joining a spot within `reach` of it (a small far body falls apart
// into a few squares).
std::vector<Spot> BodySpots(const ProbePicture& p, int reach) {
    std::vector<Spot> spots;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = p.At(x, y);
            if (!IsBodyColour(c[0], c[1], c[2])) continue;
            Spot* near = nullptr;
            for (Spot& s : spots)
                if (x >= s.x0 - reach && x <= s.x1 + reach && y >= s.y0 - reach && y <= s.y1 + reach) near = &s;
            if (near == nullptr) {
                spots.push_back({x, y, x, y, 1});
                continue;
            }
            near->x0 = std::min(near->x0, x);
            near->x1 = std::max(near->x1, x);
            near->y1 = std::max(near->y1, y);
            ++near->pixels;
        }
    return spots;
}

std::string ReportValue(const std::string& report, const std::string& key) {
    const size_t at = report.find(" " + key + "=");
    if (at == std::string::npos) return {};
    const size_t from = at + key.size() + 2;
    return report.substr(from, report.find_first_of(" \n", from) - from);
}

class PomuBodyDemoTest : public demotest::TwinDemoTest {
protected:
    void SetUp() override {
        setenv("KORVALE_GARDEN_AREA", "1", 1);
        TwinDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The record is the garden the confirm-load reads.
        for (const std::string& game : games_) ASSERT_TRUE(gardenfile::PlaceTreeRecordIn(game, "garden_body.bin"));
    }
    void TearDown() override { unsetenv("KORVALE_GARDEN_AREA"); }
};

TEST_F(PomuBodyDemoTest, TheHeroWalksAmongTheGardensCreaturesWhoseBodiesAndShadesShow) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(
        RunBoth("demo:POMUMAIN:c0:own", std::to_string(kBodyDemoFrames), kBodyDemoProbeSteps, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + std::to_string(kBodyDemoFrames) + " blocks=0 ", 0), 0u) << report;
    EXPECT_EQ(ReportValue(report, "creatures"), "2") << report;
    const std::string watched = ReportValue(report, "watched");
    EXPECT_FALSE(watched.empty()) << report;
    EXPECT_GT(std::atoi(watched.c_str()), kBodyDemoProbeSteps.back()) << report;
    EXPECT_EQ(ReportValue(report, "steady"), watched) << report;
    // Two bodies of the sample creature's 40 nodes, each with an eye and an
    // icon handler.
    const std::string bodies = ReportValue(report, "bodies");
    int count = 0;
    for (size_t at = 0; at < bodies.size();
         at = bodies.find(',', at) == std::string::npos ? bodies.size() : bodies.find(',', at) + 1) {
        EXPECT_EQ(bodies.compare(at, 3, "40:"), 0) << bodies;
        ++count;
    }
    EXPECT_EQ(count, 2) << report;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        int seen = 0;
        for (int step : kBodyDemoProbeSteps) {
            SCOPED_TRACE(step);
            const ProbePicture p = Frame(90, i, step);
            ASSERT_GT(p.width, 0);
            const int body = p.Count(0, 0, p.width, p.height, IsBodyColour);
            if (body <= kNearBodyPixels) continue;  // nobody near at this step
            const int shaded = p.Count(0, 0, p.width, p.height, IsShadedFloor);
            EXPECT_GT(shaded, 100);
            // The body (its squares part when it crawls) carries its ball
            // above its top, in the ball's own colour.
            int here = 0;
            int x0 = p.width, y0 = p.height, x1 = 0;
            for (const Spot& s : BodySpots(p, 8)) {
                if (s.pixels < 8) continue;
                ++here;
                x0 = std::min(x0, s.x0);
                y0 = std::min(y0, s.y0);
                x1 = std::max(x1, s.x1);
            }
            if (here > 0) {
                const int balls =
                    p.Count(std::max(0, x0 - 40), std::max(0, y0 - 150), std::min(p.width, x1 + 41), y0, IsBallColour);
                EXPECT_GT(balls, 20) << "body at " << x0 << "," << y0;
            }
            EXPECT_GE(here, 1);
            seen += here > 0 ? 1 : 0;
        }
        // Bodies seen near him in at least two of the frames.
        EXPECT_GE(seen, 2);
    }
}

}  // namespace
