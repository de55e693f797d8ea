// Stage 33's sample demo drawn (see sample_stage33.h): played as the bat, the
// rival (the digger) shows its power gauge in the screen's top right corner.
//
// A picture test of its own: the sample stage is loaded once in the process.
#include <gtest/gtest.h>

#include <vector>

#include "src/boss/common/boss_common.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "tests/support/level_tasks.h"
#include "tests/support/sample_scene.h"

namespace {

class Stg33GaugePictureTest : public sampletest::SampleTreeScene {};

// Once the rival stands in the arena its gauge (the duel control's first
// child) fills; a shot of the arena then differs from the same shot without
// the gauge only in the gauge's band at the top right, and there its fill is
// blue.
TEST_F(Stg33GaugePictureTest, TheDemosRivalShowsItsGaugeInTheTopRightCorner) {
    ASSERT_TRUE(StartStageDemo("stg33", 33, 5));
    // The gauge waits 41 frames, then fills 0.8 pixels a frame to 96 (health 3).
    for (int step = 0; step < 41 + 120 + 40; ++step) StepLogic();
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
