// Stage 32 drawn from the sample tree: played as the session plays
// "mode:stg32", then off-screen frames looking at the "_tani" land table's
// pad. Its texture is entry (f / 2) mod 13 of the "tx_danger" list at stage
// frame f: each texture of the sample has its own colour, so the pad's colour
// tells the entry. It holds for two frames, moves on, and comes round again
// after 26. The "_uv" table's entry marked 0x800000 is drawn beyond the
// table's draw distance, its plain twin not. After the unload no block is held and motion slot 86 is empty.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/stg32/stg32.h"
#include "src/stg32/stg32_bg.h"
#include "src/kernel/world_freeze.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_stage32.h"

namespace {

// The index of the sample's danger colour nearest to a pixel (0xAARRGGBB).
int NearestDanger(uint32_t pixel) {
    int best = -1, bestDistance = 1 << 30;
    for (int i = 0; i < 13; ++i) {
        const uint32_t c = fixture::kStage32DangerColours[i];
        int d = 0;
        for (int shift : {0, 8, 16}) d += std::abs(int((pixel >> shift) & 0xFF) - int((c >> shift) & 0xFF));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return bestDistance < 90 ? best : -1;
}

class Stg32PictureTest : public sampletest::SampleTreeScene {};

TEST_F(Stg32PictureTest, TheTaniPadChangesItsTextureEverySecondFrame) {
    ASSERT_NO_FATAL_FAILURE(PlayStage("stg32", 32, &Stage32Mode, 10));
    ASSERT_NE(Stage32BgTask, nullptr);
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    FadeColour = 0;
    const float* q = fixture::kStage32TaniPad;
    const VxVector eye{q[0], q[1], q[2] - 1000.0f};
    const VxVector look{0.0f, 0.0f, 1.0f};
    int px = 0, py = 0;
    ProjectWorldPoint(eye, look, {q[0] + 0.3f * q[3], q[1] + 0.2f * q[3], q[2]}, &px, &py);
    ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480) << px << "," << py;
    std::vector<int> seen;
    for (uint32_t f : {0u, 1u, 2u, 3u, 4u, 5u, 24u, 25u, 26u, 27u, 28u}) {
        SCOPED_TRACE(f);
        StageFrameCounter = f;
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        const uint32_t pixel = Pixel(frame, px, py);
        const int index = NearestDanger(pixel);
        EXPECT_EQ(index, int((f / 2) % 13)) << std::hex << pixel;
        seen.push_back(index);
    }
    // The "_uv" table from 2500 away, beyond its draw distance of 1500: the
    // square marked 0x800000 shows its texture's colour, the plain one the
    // cleared frame.
    const float* e = fixture::kStage32FarEye;
    const VxVector farEye{e[0], e[1], e[2]};
    const std::vector<uint8_t> far = ShootFromTestCamera(farEye, look);
    for (const float* pad : {fixture::kStage32FarMarked, fixture::kStage32FarPlain}) {
        int fx = 0, fy = 0;
        ProjectWorldPoint(farEye, look, {pad[0], pad[1], pad[2]}, &fx, &fy);
        ASSERT_TRUE(fx >= 0 && fx < 640 && fy >= 0 && fy < 480) << fx << "," << fy;
        const uint32_t pixel = Pixel(far, fx, fy);
        const uint32_t want = fixture::kStage32UvColour;
        int d = 0;
        for (int shift : {0, 8, 16}) d += std::abs(int((pixel >> shift) & 0xFF) - int((want >> shift) & 0xFF));
        if (pad == fixture::kStage32FarMarked) EXPECT_LT(d, 90) << "the marked square: " << std::hex << pixel;
        else EXPECT_GT(d, 200) << "the plain square is not drawn: " << std::hex << pixel;
    }
    sampletest::DumpPicturesWhenAsked("KORVALE_STG32_PICTURE", {&far});
    CameraCountInUse = cameras;
    // Frames 0 and 1 alike, 2 the next; 26 and 27 show frame 0's again.
    ASSERT_EQ(seen.size(), 11u);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
    EXPECT_EQ(seen[8], seen[0]);
    EXPECT_EQ(seen[9], seen[0]);
    EXPECT_NE(seen[7], seen[8]);

    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
    EXPECT_EQ(CharacterMotionTable[86].motion, nullptr);
}

}  // namespace
