// The sample tree's stage 22 from the hero's own demo ("demo:stg22:c0:own",
// "demo22_c0.bin") run as a whole program twice side by side: he walks down
// from the deck onto the floor, steps on the barrier's switch (the poison
// barrier bursts and the shutter on the same channel opens), stands facing
// them while the sheet fades and the shutter's panels slide aside, kicks the
// wooden container to pieces, grinds the rail and presses the floor's gravity
// switch, which turns gravity towards +y: the solid box slides up and he falls
// away upwards. Each event is said once in the debug output; the two exit
// reports agree and leave no block held; the frames show the barrier's sheet,
// its fading, the open shutter and the fence's beams.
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
#include "tools/fixture/sample_stage22.h"
#include "tools/fixture/sample_stage22_barriers.h"
#include "tools/fixture/sample_stage22_boxes.h"

namespace {

// The demo's frames after the logos before the stage's first step.
constexpr int kStage22OwnDemoLeadIn = 62;
// Steps: the barrier's sheet ahead of him just before the switch, the fence's
// beams ahead while he runs to the container.
constexpr int kStage22OwnBeforeBurstStep = 950, kStage22OwnBeamStep = 1250;
// The switch bursts the barrier at step 960. Steps after it: just burst (the
// sheet still at nearly full alpha), about 60 and 100 frames into the
// 120-frame fade (alpha about 1/2 and 1/6), and once the sheet is gone and the
// shutter stands open (fully open 16 + 20 + 67 frames after the switch).
constexpr int kStage22OwnBurstStep = 962, kStage22OwnFadeStep = 1020, kStage22OwnLateFadeStep = 1060;
constexpr int kStage22OwnOpenStep = 1090;

int Stage22OwnCount(const ProbePicture& p, int r, int g, int b, int tolerance) {
    return p.Count(0, 0, p.width, p.height, [&](uint8_t pr, uint8_t pg, uint8_t pb) {
        return std::abs(pr - r) <= tolerance && std::abs(pg - g) <= tolerance && std::abs(pb - b) <= tolerance;
    });
}
int Stage22OwnCount(const ProbePicture& p, uint32_t argb, int tolerance) {
    return Stage22OwnCount(p, int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF), tolerance);
}

// The sheet's green over what lies behind: a pixel's green above its red
// and blue. The plain sheet (64, 224, 96) shows about 128; the faded sheet
// blended over the floor, the sky and the shutter shows less, the lower
// its alpha.
int Stage22OwnGreenExcess(const uint8_t* p) { return int(p[1]) - std::max(int(p[0]), int(p[2])); }

// The pixels of a tint of green between none and the plain sheet's (excess
// 1 to 100), and their mean excess; the plain sheet and its pieces (above
// 100) are left out.
struct Stage22OwnFaintGreen {
    int count = 0;
    double mean = 0;
};
Stage22OwnFaintGreen Stage22OwnFaint(const ProbePicture& p) {
    Stage22OwnFaintGreen g;
    long sum = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const int e = Stage22OwnGreenExcess(p.At(x, y));
            if (e > 0 && e <= 100) ++g.count, sum += e;
        }
    g.mean = g.count > 0 ? double(sum) / g.count : 0.0;
    return g;
}
int Stage22OwnPlainGreen(const ProbePicture& p) {
    return p.Count(0, 0, p.width, p.height,
                   [](uint8_t r, uint8_t g, uint8_t b) { return int(g) - std::max(int(r), int(b)) > 100; });
}

// Rows of the frame's upper half that cross the shutter with its panels
// aside: panel-coloured pixels, then a run of at least a tenth of the width
// of dark pixels (what lies behind the door, seen through the gap), then
// panel-coloured pixels again. Shut, the panels meet and leave no such gap.
int Stage22OwnRowsThroughGap(const ProbePicture& p) {
    const uint32_t panel = fixture::kSampleStage22PanelColour;
    const int pr = int((panel >> 16) & 0xFF), pg = int((panel >> 8) & 0xFF), pb = int(panel & 0xFF);
    auto isPanel = [&](const uint8_t* c) {
        return std::abs(c[0] - pr) <= 30 && std::abs(c[1] - pg) <= 30 && std::abs(c[2] - pb) <= 30;
    };
    auto isDark = [](const uint8_t* c) { return c[0] < 40 && c[1] < 40 && c[2] < 70; };
    int rows = 0;
    for (int y = 0; y < p.height / 2; ++y) {
        bool panelLeft = false, gap = false;
        int run = 0;
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* c = p.At(x, y);
            if (isPanel(c)) {
                if (gap) {
                    ++rows;
                    break;
                }
                panelLeft = true;
                run = 0;
            } else if (panelLeft && isDark(c)) {
                if (++run >= p.width / 10) gap = true;
            } else if (!gap) {
                run = 0;
            }
        }
    }
    return rows;
}

class Stage22OwnDemoTest : public demotest::TwinDemoTest {};

TEST_F(Stage22OwnDemoTest, TheHeroOpensTheBarrierBreaksTheContainerGrindsTheRailAndTurnsGravity) {
    const std::vector<int> probes = {kStage22OwnBeforeBurstStep, kStage22OwnBeamStep,     kStage22OwnBurstStep,
                                     kStage22OwnFadeStep,        kStage22OwnLateFadeStep, kStage22OwnOpenStep};
    const int frames = kStage22OwnDemoLeadIn + fixture::kStage22HeroDemoFrames;
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg22:c0:own", AfterLogos(frames), probes, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(frames) + " blocks=0 ", 0), 0u) << report;
    // Gravity went from normal (3) to +y (2) and stayed there.
    EXPECT_NE(report.find(" gravity=3,2 "), std::string::npos) << report;
    // Under +y gravity he fell away upwards from the floor's switch.
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(demotest::ReportedPlayer0(report, &x, &y, &z)) << report;
    EXPECT_GT(y, fixture::kStage22FloorSwitchPos[1] + 100.0f) << report;
    EXPECT_NEAR(x, fixture::kStage22FloorSwitchPos[0], 20.0f) << report;
    EXPECT_NEAR(z, fixture::kStage22FloorSwitchPos[2], 20.0f) << report;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        for (const char* said :
             {"stg22: a poison barrier bursts", "stg22: a shutter opens", "stg22: a wooden container breaks",
              "stg22: player 0 grinds a rail", "stg22: a gravity box slides"})
            EXPECT_EQ(demotest::LinesStarting(errs[i], said).size(), 1u) << said << "\n" << errs[i];
        // The iron container stays whole.
        EXPECT_TRUE(demotest::LinesStarting(errs[i], "stg22: an iron container breaks").empty());

        const ProbePicture before = Frame(22, i, kStage22OwnBeforeBurstStep);
        const ProbePicture beams = Frame(22, i, kStage22OwnBeamStep);
        ASSERT_GT(before.width, 0);
        const int area = before.width * before.height;
        // The poison sheet beside him as he comes to the switch; the fence's
        // red beams ahead on the way to the container.
        EXPECT_GT(Stage22OwnCount(before, fixture::kSampleStage22SheetColour, 40), area / 50) << "the sheet";
        EXPECT_GT(Stage22OwnCount(beams, fixture::kSampleLaserBeamColour, 40), 200) << "the beams";
        EXPECT_LT(Stage22OwnCount(before, fixture::kSampleLaserBeamColour, 40), 20) << "no beams there";

        // The fade, judged from the pixels: just after the burst the sheet
        // is plain (its full green, hardly any tint between); some 60 frames
        // on it is a fainter green over what lies behind and its plain
        // green is gone (what is left of it is the pieces); 40 frames later
        // fainter still; once it is removed no tint of it is left.
        const ProbePicture burst = Frame(22, i, kStage22OwnBurstStep);
        const ProbePicture fade = Frame(22, i, kStage22OwnFadeStep);
        const ProbePicture late = Frame(22, i, kStage22OwnLateFadeStep);
        const ProbePicture open = Frame(22, i, kStage22OwnOpenStep);
        ASSERT_EQ(burst.width * burst.height, area);
        const int burstPlain = Stage22OwnPlainGreen(burst);
        EXPECT_GT(burstPlain, area / 10) << "the sheet just burst";
        EXPECT_LT(Stage22OwnFaint(burst).count, area / 50) << "not yet faded";
        const Stage22OwnFaintGreen half = Stage22OwnFaint(fade), sixth = Stage22OwnFaint(late);
        EXPECT_GT(half.count, area / 5) << "the fading sheet";
        EXPECT_LT(Stage22OwnPlainGreen(fade), burstPlain / 2) << "no longer plain";
        EXPECT_GT(sixth.count, area / 5) << "the sheet later in its fade";
        EXPECT_LT(sixth.mean, half.mean - 20.0) << "fainter as the fade goes on";
        EXPECT_LT(Stage22OwnFaint(open).count, area / 100) << "the sheet is gone";
        EXPECT_LT(Stage22OwnPlainGreen(open), area / 100) << "the sheet is gone";

        // The open shutter: its panels stand aside with the dark beyond
        // seen between them; just after the switch, before it opened, no
        // row shows such a gap.
        EXPECT_GT(Stage22OwnRowsThroughGap(open), 40) << "the panels aside";
        EXPECT_GT(Stage22OwnCount(open, fixture::kSampleStage22PanelColour, 20), area / 50) << "the panels";
        EXPECT_EQ(Stage22OwnRowsThroughGap(burst), 0) << "shut when the barrier bursts";
    }
}

}  // namespace
