// Stage 22 drawn from the sample tree: played as the session plays
// "mode:stg22", 300 logic steps headless, then an off-screen frame from behind
// and above the hero shows the floor, the wall ahead, the space sky beyond the
// land and the ground marker under the hero; after the unload no block is held.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/frontend/message_window.h"
#include "src/kernel/mode.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playersub.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/stage_session.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg22/stg22.h"
#include "src/kernel/task.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_stage22.h"

namespace {

struct Rgb {
    int r, g, b;
};
Rgb Channels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

class Stg22PictureTest : public sampletest::SampleTreeScene {};

TEST_F(Stg22PictureTest, TheStageShowsLandSkyAndTheMarkerUnderTheHero) {
    ASSERT_NO_FATAL_FAILURE(PlayStage("stg22", 22, &Stage22Mode, 300));
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ASSERT_NE(Stage22BgTask, nullptr);
    const VxVector hero = PlayerObjectWorks[0]->pos;
    EXPECT_NEAR(hero.y, fixture::kStage22DeckTop, 15.0f) << "the hero stands on the deck";
    EXPECT_GT(Stage22BgTask->objectWork->scale.x, 0.5f) << "the marker has measured the floor";

    const VxVector eye{hero.x, hero.y + 250.0f, hero.z - 400.0f};
    const VxVector look{0.0f, -250.0f, 400.0f};
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    FadeColour = 0;
    auto shoot = [&] { return ShootFromTestCamera(eye, look); };
    const std::vector<uint8_t> picture = shoot();
    // The same without the marker (its strength 0).
    const float strength = Stage22BgTask->objectWork->scale.x;
    Stage22BgTask->objectWork->scale.x = 0.0f;
    const std::vector<uint8_t> noMarker = shoot();
    Stage22BgTask->objectWork->scale.x = strength;
    CameraCountInUse = cameras;
    sampletest::DumpPicturesWhenAsked("KORVALE_STG22_PICTURE", {&picture});
    int px = 0, py = 0;
    // The deck beside the hero: the floor's blue.
    ProjectWorldPoint(eye, look, {hero.x - 60.0f, fixture::kStage22DeckTop, hero.z + 60.0f}, &px, &py);
    ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480);
    const uint32_t floorPixel = Pixel(picture, px, py);
    const Rgb floor = Channels(floorPixel);
    EXPECT_GT(floor.b, floor.r + 40) << std::hex << floorPixel;
    // The wall's face towards the camera: yellow.
    ProjectWorldPoint(eye, look,
                      {fixture::kStage22WallFaceX + fixture::kStage22WallHalf, hero.y + 60.0f,
                       fixture::kStage22WallZ - fixture::kStage22WallHalf},
                      &px, &py);
    ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480);
    const Rgb wall = Channels(Pixel(picture, px, py));
    EXPECT_GT(wall.r, wall.b + 60) << std::hex << Pixel(picture, px, py);
    EXPECT_GT(wall.g, wall.b + 60) << std::hex << Pixel(picture, px, py);
    // The sky beyond the deck's far edge, beside the wall: its dark violet,
    // not black (the sky's near face lies that far from the eye; the point
    // 400 behind it).
    const float skyFace = fixture::kStage22SkyDistance - fixture::kStage22SkyHalf;
    ProjectWorldPoint(eye, look, {hero.x - 250.0f, hero.y + 10.0f, eye.z + skyFace + 400.0f}, &px, &py);
    ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480) << px << "," << py;
    const Rgb sky = Channels(Pixel(picture, px, py));
    EXPECT_GT(sky.b, sky.r + 15) << std::hex << Pixel(picture, px, py);
    EXPECT_GT(sky.b, 25) << std::hex << Pixel(picture, px, py);
    // The marker: around the hero's feet the two pictures differ, and nowhere
    // far from them.
    ProjectWorldPoint(eye, look, {hero.x, hero.y, hero.z}, &px, &py);
    ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480);
    int near = 0, far = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            if (Pixel(picture, x, y) == Pixel(noMarker, x, y)) continue;
            if (std::abs(x - px) <= 20 && std::abs(y - py) <= 20) ++near;
            else if (std::abs(x - px) > 40 || std::abs(y - py) > 40) ++far;
        }
    EXPECT_GT(near, 8) << "the marker's pixels";
    EXPECT_EQ(far, 0);

    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
    EXPECT_EQ(CharacterMotionTable[200].motion, nullptr);
    EXPECT_EQ(CharacterMotionTable[86].motion, nullptr);
}

}  // namespace
