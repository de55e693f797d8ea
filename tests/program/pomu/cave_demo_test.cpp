// The stadium entered first (KORVALE_GARDEN_AREA=9) with the demo
// "demo90_cave.bin" in place of the stage's own (KORVALE_DEMO_FILE), run as a
// whole program twice side by side, headless: the cave menu's cursor goes down
// to the back row and up again to the race entrance, whose confirm leads to
// the entrance. The debug output follows the cursor; the probed frames show
// the Pomubot in front of the camera and the cave menu's widgets; both exit
// reports agree and hold no block.
// The whole-program runs take the built program and the fixture builder
// (paths in KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stadium.h"

namespace {

// Probed steps, each while the cursor rests on a row: 1 (karate), 2 (back),
// 0 (the race entrance). The entrance after the confirm replays the demo from
// its first step and ends before the first of them, so they are the stadium's.
constexpr int kCaveProbeRow1 = fixture::kCaveDemoDown1 + 60;
constexpr int kCaveProbeRow2 = fixture::kCaveDemoDown2 + 60;
constexpr int kCaveProbeRow0 = fixture::kCaveDemoUp2 + 60;
// The run: the garden's loading (some 450 frames), the stadium to the
// confirm, the area change and some 100 frames of the entrance.
constexpr int kCaveFrames = fixture::kCaveDemoConfirm + 580;

std::string CaveReportValue(const std::string& report, const std::string& key) {
    const size_t at = report.find(" " + key + "=");
    if (at == std::string::npos) return {};
    const size_t from = at + key.size() + 2;
    return report.substr(from, report.find_first_of(" \n", from) - from);
}

std::vector<std::string> CaveMenuLines(const std::string& err) {
    std::vector<std::string> out;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("cave menu: ", 0) == 0) out.push_back(line);
    return out;
}

// A point of the 640 x 480 screen in a picture of the widened screen.
void CaveScreenPoint(const ProbePicture& pic, float x, float y, int* px, int* py) {
    const float scale = float(pic.height) / 480.0f;
    *px = int(std::lround((float(pic.width) - 640.0f * scale) / 2.0f + x * scale));
    *py = int(std::lround(y * scale));
}

// The Pomubot's teal, lit: green and blue well over red.
bool CaveIsPomubot(uint8_t r, uint8_t g, uint8_t b) { return g > r + 80 && b > r + 60; }

// Whether a pixel is a cave menu cell's colour (the sprites are drawn
// unlit, in their texture's colour).
bool CaveIsCell(const uint8_t* p, int cell) {
    const uint32_t argb = fixture::kSampleCaveMenuCells[cell];
    const int r = int((argb >> 16) & 0xFF), g = int((argb >> 8) & 0xFF), b = int(argb & 0xFF);
    return std::abs(r - p[0]) <= 12 && std::abs(g - p[1]) <= 12 && std::abs(b - p[2]) <= 12;
}

// The cell a 640 x 480 point shows (-1: none of them).
int CaveCellAt(const ProbePicture& pic, float x, float y) {
    int px = 0, py = 0;
    CaveScreenPoint(pic, x, y, &px, &py);
    if (px < 0 || py < 0 || px >= pic.width || py >= pic.height) return -1;
    for (int cell = 0; cell < 16; ++cell)
        if (CaveIsCell(pic.At(px, py), cell)) return cell;
    return -1;
}

int CaveCountAround(const ProbePicture& pic, float x, float y, float halfW, float halfH,
                    bool (*pick)(uint8_t, uint8_t, uint8_t)) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    CaveScreenPoint(pic, x - halfW, y - halfH, &x0, &y0);
    CaveScreenPoint(pic, x + halfW, y + halfH, &x1, &y1);
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > pic.width) x1 = pic.width;
    if (y1 > pic.height) y1 = pic.height;
    return pic.Count(x0, y0, x1, y1, pick);
}

class CaveDemoTest : public demotest::TwinDemoTest {
protected:
    void SetUp() override {
        TwinDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        setenv("KORVALE_GARDEN_AREA", "9", 1);
        setenv("KORVALE_DEMO_FILE", "demo90_cave.bin", 1);
    }
    void TearDown() override {
        unsetenv("KORVALE_DEMO_FILE");
        unsetenv("KORVALE_GARDEN_AREA");
        TwinDemoTest::TearDown();
    }
};

TEST_F(CaveDemoTest, TheCursorMovesAndTheFirstRowLeadsToTheEntrance) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:POMUMAIN", std::to_string(kCaveFrames),
                                    {kCaveProbeRow1, kCaveProbeRow2, kCaveProbeRow0}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(CaveReportValue(report, "blocks"), "0") << report;
    // The stadium, then the entrance.
    EXPECT_EQ(CaveReportValue(report, "areas").rfind("9,5", 0), 0u) << report;

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const std::string& err = errs[run];
        EXPECT_EQ(err.find("KORVALE_DEMO_FILE refused"), std::string::npos) << err;
        EXPECT_EQ(err.find("of KORVALE_DEMO_FILE not read"), std::string::npos) << err;
        // The stadium's own data is all in the sample tree.
        for (const char* said : {"the cave Pomubot:", "stadium: no", "cave menu: no"})
            EXPECT_EQ(err.find(said), std::string::npos) << said;
        // Down, down, up, up, then the confirm on the first row.
        const std::vector<std::string> expected = {"cave menu: row 1", "cave menu: row 2", "cave menu: row 1",
                                                   "cave menu: row 0", "cave menu: row 0 chosen"};
        EXPECT_EQ(CaveMenuLines(err), expected) << err;
        EXPECT_NE(err.find("Loading PomuStgEntrance"), std::string::npos) << err;

        // The arrows' body pieces (cell 9, lit 12): arrow 0 to the right of
        // x 320 at y 128, arrow 1 to the left at y 184; the welcome bar's
        // middle (cell 1) at the top.
        struct Probe {
            int step;
            int arrow0, arrow1;
        };
        const Probe probes[] = {{kCaveProbeRow1, 9, 12}, {kCaveProbeRow2, 9, 9}, {kCaveProbeRow0, 12, 9}};
        for (const Probe& p : probes) {
            SCOPED_TRACE(p.step);
            const ProbePicture pic = Frame(90, run, p.step);
            ASSERT_GT(pic.width, 0);
            // The Pomubot stands at the view's origin, below the middle of
            // the picture (the camera at height 5 looks level at it from 28).
            EXPECT_GT(CaveCountAround(pic, 320.0f, 300.0f, 80.0f, 80.0f, CaveIsPomubot), 50);
            EXPECT_EQ(CaveCellAt(pic, 320.0f, 56.0f), 1);
            EXPECT_EQ(CaveCellAt(pic, 320.0f + 16.0f * 6.0f + 8.0f, 128.0f), p.arrow0);
            EXPECT_EQ(CaveCellAt(pic, 320.0f - 16.0f * 6.0f - 8.0f, 184.0f), p.arrow1);
        }
    }
}

}  // namespace
