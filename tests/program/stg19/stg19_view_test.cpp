// Stage 19's background as drawn, over the sample tree: the water under the
// camera shows the 14 frames of "landtx19_suimen" one per step, in order (the
// frame read from the pixels, not from the stage's counter), and the sky
// stands 920 above the ground round the camera, wherever the camera goes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/stg19/stg19.h"
#include "tests/support/duel_stage_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage19.h"

namespace {

using duelscene::Channels;
using duelscene::Rgb;

class Stg19ViewTest : public duelscene::DuelStageScene {
protected:
    static bool StartHero() { return StartStageAsSession(19, &Stage19Mode, false, 0); }
    static void PutCameraAt(const VxVector& eye) {
        for (CameraBlock& block : CameraBlocks) {
            block.view.px = eye.x;
            block.view.py = eye.y;
            block.view.pz = eye.z;
        }
    }
};

// The water frame a pixel shows: red 0, blue 200 and green 40 + 10 i; -1 when
// the pixel is no water frame.
int WaterFrameOfPixel(const Rgb& c) {
    if (c.r > 12 || std::abs(c.b - 200) > 12) return -1;
    for (int i = 0; i < kStage19WaterFrames; ++i)
        if (std::abs(c.g - int(fixture::kStage19WaterGreen(i))) <= 3) return i;
    return -1;
}

TEST_F(Stg19ViewTest, TheWaterRunsThroughItsFourteenFramesOnePerStep) {
    ASSERT_TRUE(StartHero());
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(3);
    }
    // Beyond the ring's floor, looking down at the water (80 under the ground).
    const VxVector eye{2000.0f, 0.0f, 2000.0f};
    const VxVector down{0.0f, -1.0f, 0.02f};
    std::vector<int> frames;
    for (int step = 0; step < 2 * kStage19WaterFrames; ++step) {
        {
            stagetest::UndrawnFrames undrawn;
            stagetest::StageFrames(1);
        }
        PutCameraAt(eye);
        const Rgb c = Channels(PixelOfWorldPoint(Shoot(eye, down), eye, down, {eye.x, -80.0f, eye.z + 2.0f}));
        const int frame = WaterFrameOfPixel(c);
        ASSERT_GE(frame, 0) << step << ": " << c.r << " " << c.g << " " << c.b;
        frames.push_back(frame);
    }
    // One frame further each step, 13 followed by 0: every frame is shown.
    for (size_t k = 1; k < frames.size(); ++k) EXPECT_EQ(frames[k], (frames[k - 1] + 1) % kStage19WaterFrames) << k;
    UnloadStage();
}

TEST_F(Stg19ViewTest, TheSkyStandsAboveTheCameraWhereverItGoes) {
    ASSERT_TRUE(StartHero());
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(3);
    }
    const VxVector up{0.0f, 1.0f, 0.02f};
    Rgb seen[2]{};
    const VxVector eyes[2] = {{0.0f, 0.0f, 0.0f}, {2500.0f, 0.0f, -2500.0f}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        PutCameraAt(eyes[i]);
        // The sky's square lies 600 above its origin, which is 920 up.
        const VxVector at{eyes[i].x, kStage19SkyHeight + 600.0f, eyes[i].z + 30.0f};
        seen[i] = Channels(PixelOfWorldPoint(Shoot(eyes[i], up), eyes[i], up, at));
        // The sky textures are a light blue: blue above green above red.
        EXPECT_GT(seen[i].b, seen[i].g) << seen[i].r << " " << seen[i].g << " " << seen[i].b;
        EXPECT_GT(seen[i].g, seen[i].r) << seen[i].r << " " << seen[i].g << " " << seen[i].b;
        EXPECT_GT(seen[i].r, 60);
        EXPECT_EQ(vxFogSettings.enable, 1) << "the display leaves the fog on";
    }
    EXPECT_EQ(seen[0].r, seen[1].r);
    EXPECT_EQ(seen[0].g, seen[1].g);
    EXPECT_EQ(seen[0].b, seen[1].b);
    UnloadStage();
}

}  // namespace
