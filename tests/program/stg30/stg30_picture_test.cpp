// Stage 30 drawn from the sample tree: played as the session plays
// "mode:stg30", a few logic steps headless, then off-screen frames. Looking
// ahead from above the hero: the backdrop's four layers around the camera
// (tree A to the lower left, tree B drawn twice as wide to the lower right,
// planets C and D, drawn twice their size, up to the left and right); looking
// down at the pulsing pad of the animated land table: its grey. After the
// unload no block is held and motion slot 86 is empty.
#include <gtest/gtest.h>

#include <cmath>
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
#include "src/stg30/stg30.h"
#include "src/stg30/stg30_bg.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_stage30.h"

namespace {

struct Rgb {
    int r, g, b;
};
Rgb Channels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }

class Stg30PictureTest : public sampletest::SampleTreeScene {};

TEST_F(Stg30PictureTest, TheBackdropAndThePulsingPadShow) {
    ASSERT_NO_FATAL_FAILURE(PlayStage("stg30", 30, &Stage30Mode, 20));
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ASSERT_NE(Stage30BgTask, nullptr);
    const VxVector hero = PlayerObjectWorks[0]->pos;
    EXPECT_NEAR(hero.y, fixture::kStage30Start[1], 15.0f) << "the hero stands on the upper slab";

    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    FadeColour = 0;
    // Ahead (+z) from above the hero.
    const VxVector eye{hero.x, hero.y + 200.0f, hero.z};
    const VxVector look{0.0f, 0.0f, 1.0f};
    const std::vector<uint8_t> ahead = ShootFromTestCamera(eye, look);
    // Down at the pulsing pad.
    const float* q = fixture::kStage30PulsePad;
    const VxVector padEye{q[0], q[1] + 150.0f, q[2] - 150.0f};
    const VxVector padLook{0.0f, -150.0f, 150.0f};
    const std::vector<uint8_t> pad = ShootFromTestCamera(padEye, padLook);
    CameraCountInUse = cameras;
    sampletest::DumpPicturesWhenAsked("KORVALE_STG30_PICTURE", {&ahead, &pad});

    struct Layer {
        const char* what;
        VxVector offset;
        const uint8_t* rgb;
    };
    const float d = fixture::kStage30BackdropDepth, pd = fixture::kStage30PlanetDepth;
    const float side = fixture::kStage30PlanetSide, rise = fixture::kStage30PlanetRise;
    const Layer layers[] = {
        {"tree A", {-750.0f, -500.0f, d}, fixture::kStage30BackdropA},
        {"tree B, twice as wide", {1100.0f, -500.0f, d}, fixture::kStage30BackdropB},
        {"planet C", {-side, rise, pd}, fixture::kStage30PlanetC},
        {"planet D", {side, rise, pd}, fixture::kStage30PlanetD},
    };
    for (const Layer& l : layers) {
        SCOPED_TRACE(l.what);
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, {eye.x + l.offset.x, eye.y + l.offset.y, eye.z + l.offset.z}, &px, &py);
        ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480) << px << "," << py;
        const uint32_t pixel = Pixel(ahead, px, py);
        const Rgb c = Channels(pixel);
        EXPECT_NEAR(c.r, l.rgb[0], 40) << std::hex << pixel;
        EXPECT_NEAR(c.g, l.rgb[1], 40) << std::hex << pixel;
        EXPECT_NEAR(c.b, l.rgb[2], 40) << std::hex << pixel;
    }
    // Tree B's quad spans 100 to 1300 only when drawn twice as wide: its
    // model alone reaches 650.
    {
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, {eye.x + 1250.0f, eye.y - 200.0f, eye.z + d}, &px, &py);
        const Rgb c = Channels(Pixel(ahead, px, py));
        EXPECT_GT(c.g, c.r + 80) << "B's colour at 1250";
    }
    // Between the layers: nothing of them (the cleared frame).
    {
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, {eye.x, eye.y + 900.0f, eye.z + d}, &px, &py);
        const Rgb c = Channels(Pixel(ahead, px, py));
        EXPECT_LT(c.r + c.g + c.b, 60) << "dark between the layers";
    }
    // The pulsing pad: grey, its colour the pulse of the frame the task last
    // ran (the counter has moved on by one since).
    {
        int px = 0, py = 0;
        ProjectWorldPoint(padEye, padLook, {q[0], q[1], q[2]}, &px, &py);
        ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480);
        const Rgb c = Channels(Pixel(pad, px, py));
        EXPECT_NEAR(c.r, c.g, 10);
        EXPECT_NEAR(c.g, c.b, 10) << "grey, not the slab's blue-grey";
        const uint32_t f = StageFrameCounter - 1;
        const double t = 0.5 + 0.5 * std::sin(double(512u * f % 65536u) * 2.0 * 3.14159265358979 / 65536.0);
        EXPECT_NEAR(c.r, 16 + (255 - 16) * t, 40);
    }

    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
    EXPECT_EQ(CharacterMotionTable[86].motion, nullptr);
}

}  // namespace
