// Stage 33 drawn from the sample tree: played as the session plays
// "mode:stg33", the warning sign in front of a test camera shows its 13
// pictures one a frame (1, 2, ..., 12, 0, 1, ...: each picture of the sample's
// "bgtex33" is a colour of its own); without the sign's tree the plain red
// stand-in shows where it stands. After the unload no block is held.
//
// The sample demo drawn (see sample_stage33.h): played as the bat, the rival
// (the digger) shows its power gauge in the screen's top right corner.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/stg33/stg33.h"
#include "src/kernel/task.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_stage33.h"
#include "src/boss/common/boss_common.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_frame.h"

namespace {

struct Rgb {
    int r, g, b;
};
Rgb Channels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

// The warning picture whose colour the pixel has, or -1 when none is near.
int PictureOf(const Rgb& c) {
    for (int i = 0; i < 13; ++i)
        if (std::abs(c.r - fixture::kStage33WarningRed(i)) <= 8 && std::abs(c.g - fixture::kStage33WarningGreen) <= 8 &&
            std::abs(c.b - fixture::kStage33WarningBlue) <= 8)
            return i;
    return -1;
}

class Stg33PictureTest : public sampletest::SampleTreeScene {
protected:
    // The pixel at the sign's centre seen from 400 in front of it.
    Rgb SignCentre() {
        const VxVector eye{0.0f, -1100.0f, 400.0f};
        const VxVector look{0.0f, 0.0f, -1.0f};
        const int32_t cameras = CameraCountInUse;
        CameraCountInUse = 0;
        FadeColour = 0;
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        CameraCountInUse = cameras;
        sampletest::DumpPicturesWhenAsked("KORVALE_STG33_PICTURE", {&frame});
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, {0.0f, -1100.0f, 0.0f}, &px, &py);
        return Channels(Pixel(frame, px, py));
    }
};

TEST_F(Stg33PictureTest, TheWarningSignShowsItsThirteenPicturesInTurn) {
    ASSERT_NO_FATAL_FAILURE(PlayStage("stg33", 33, &Stage33Mode, 0));
    ASSERT_NE(Stage33BgTask, nullptr);
    std::vector<int> shown;
    for (int k = 0; k < 28; ++k) {
        stagetest::StageFrame();
        const Rgb c = SignCentre();
        shown.push_back(PictureOf(c));
        ASSERT_GE(shown.back(), 0) << "step " << k << ": " << c.r << "," << c.g << "," << c.b;
    }
    // The task's first frame shows picture 1; each frame the next, 12 then 0.
    for (size_t k = 0; k < shown.size(); ++k) EXPECT_EQ(shown[k], int(k + 1) % 13) << k;

    // Without the sign's tree the plain stand-in shows in its place: a red box.
    VxObject* const tree = Stage33DataNow.warningTree;
    Stage33DataNow.warningTree = nullptr;
    const Rgb plain = SignCentre();
    Stage33DataNow.warningTree = tree;
    EXPECT_EQ(PictureOf(plain), -1);
    EXPECT_GT(plain.r, plain.g + 80) << plain.r << "," << plain.g << "," << plain.b;
    EXPECT_GT(plain.r, plain.b + 80) << plain.r << "," << plain.g << "," << plain.b;
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

}  // namespace

namespace {

class Stg33GaugePictureTest : public sampletest::SampleTreeScene {};

// Once the rival stands in the arena its gauge (the duel control's first
// child) fills; a shot of the arena then differs from the same shot without
// the gauge only in the gauge's band at the top right, and there its fill is
// blue.
TEST_F(Stg33GaugePictureTest, TheDemosRivalShowsItsGaugeInTheTopRightCorner) {
    ASSERT_TRUE(StartStageDemo("stg33", 33, 5));
    // The gauge waits 41 frames, then fills 0.8 pixels a frame to 96 (health 3).
    stagetest::StageFrames(41 + 120 + 40);
    Task* control = stagetest::FindTask(0, "ControlVelisse");
    ASSERT_NE(control, nullptr);
    Task* gauge = control->child;
    ASSERT_NE(gauge, nullptr);
    ASSERT_EQ(gauge->display3, &DisplayBossPowerGauge);
    CameraCountInUse = 0;
    FadeColour = 0;
    const VxVector eye{0.0f, -200.0f, -400.0f};
    const VxVector look{0.0f, -0.3f, 1.0f};
    const std::vector<uint8_t> with = ShootFromTestCamera(eye, look);
    const TaskCallback display = gauge->display3;
    gauge->display3 = nullptr;
    const std::vector<uint8_t> without = ShootFromTestCamera(eye, look);
    gauge->display3 = display;
    sampletest::DumpPicturesWhenAsked("KORVALE_STG33_GAUGE", {&with, &without});
    UnloadStage();
    DemoMode = 0;
    EXPECT_EQ(GameBlocksHeld(), 0u);

    int inBand = 0, outside = 0, blue = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint32_t a = Pixel(with, x, y);
            if (a == Pixel(without, x, y)) continue;
            if (x >= 400 && y >= 25 && y <= 80) ++inBand;
            else ++outside;
            const int r = int((a >> 16) & 0xFF), g = int((a >> 8) & 0xFF), b = int(a & 0xFF);
            if (y >= 40 && y <= 50 && b > r + 100 && b > g + 100) ++blue;
        }
    // The frame is 8 pieces of 16 x 16 for a maximum of 3; the fill 96 pixels.
    EXPECT_GE(inBand, 8 * 16 * 8);
    EXPECT_EQ(outside, 0);
    EXPECT_GE(blue, 80 * 6);
}

}  // namespace
