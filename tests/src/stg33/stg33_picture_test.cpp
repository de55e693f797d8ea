// Stage 33 drawn from the sample tree: played as the session plays
// "mode:stg33", the warning sign in front of a test camera shows its 13
// pictures one a frame (1, 2, ..., 12, 0, 1, ...: each picture of the sample's
// "bgtex33" is a colour of its own); without the sign's tree the plain red
// stand-in shows where it stands. After the unload no block is held.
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
        StepLogic();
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
