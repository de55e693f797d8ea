// Stage 39 of the sample tree played in-process by the scientist's walker
// from its demo, then shot off-screen while its aim line holds the robots:
// the walker's body, its health gauge and the lock cursors over the locked
// robots, and the drawn pad under it with the walker's shade on it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "port/vx_math.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/figure/walker/walker_gun.h"
#include "src/figure/walker/walker_work.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playersub.h"
#include "src/player/score.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_walker_files.h"
#include "tools/fixture/sample_walker_stage39.h"

namespace {

class Stage39WalkerPictureTest : public sampletest::SampleTreeScene {};

bool OnScreen(int x, int y) { return x >= 0 && x < 640 && y >= 0 && y < 480; }

// Played as the session plays "demo:stg39:c7:own": the stage loaded by name
// with the scientist's walker and its own demo; the demo's still wait, its
// shot and most of its held aim run, so the aim line has taken the robots.
// One frame from behind and above the walker then shows its body lit by the
// stage's light, the gauge's bar at rows 419-423 from x 244 (at health 7.25:
// 38 pixels of 0xFFFFC000, then black), a cursor in the first texture's
// colour of WALKTEX around each locked robot's point, and the stage's drawn
// pad under the walker brightened by the walker's shade round its feet.
TEST_F(Stage39WalkerPictureTest, WalkerShowsItsBodyGaugeAndLockCursors) {
    ASSERT_TRUE(StartStageDemo("stg39", 39, 7, 7));
    // The still wait, the shot, and the aim held for all but its last frames.
    const int steps = fixture::kStage39DemoWait + 1 + fixture::kStage39DemoAim - 4;
    for (int step = 0; step < steps; ++step) {
        stagetest::StageFrame();
    }
    EXPECT_EQ(StageLogicFrames, uint32_t(steps));
    ASSERT_NE(PlayerTasks[0], nullptr);
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    WalkerWork* walker = reinterpret_cast<WalkerWork*>(PlayerTasks[0]->userWork);
    ASSERT_EQ(walker->player.characterId, 7);
    ASSERT_GE(walker->pendingLocks, 1);
    std::vector<VxVector> locked;
    for (Task* t = walker->lockList; t != nullptr;) {
        const WalkerLock* lock = WalkerLockOf(t);
        ASSERT_NE(lock, nullptr);
        locked.push_back(lock->targetPoint);
        t = lock->next;
        ASSERT_LE(locked.size(), size_t(fixture::kStage39RobotCount));
    }
    ASSERT_EQ(int(locked.size()), walker->pendingLocks);

    const VxVector at = PlayerObjectWorks[0]->pos;
    walker->player.health = 7.25f;
    const VxVector eye{at.x - 110.0f, at.y + 120.0f, at.z};
    const VxVector look{200.0f, -120.0f, 0.0f};
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    auto shoot = [&] { return ShootFromTestCamera(eye, look); };
    const std::vector<uint8_t> picture = shoot();
    // The same frame in another player's time stop: no walker, shade, gauge
    // or cursor, only the land and the robots.
    TimeStopOwner = 2;
    const std::vector<uint8_t> bare = shoot();
    TimeStopOwner = 0;
    // Closer, looking down at the walker's feet: the normal frame and the
    // frame in another player's time stop.
    const VxVector feetEye{at.x - 50.0f, at.y + 60.0f, at.z};
    const VxVector feetLook{50.0f, -60.0f, 0.0f};
    const std::vector<uint8_t> feet = ShootFromTestCamera(feetEye, feetLook);
    TimeStopOwner = 2;
    const std::vector<uint8_t> feetBare = ShootFromTestCamera(feetEye, feetLook);
    TimeStopOwner = 0;
    // The normal frame again with the pad's record refusing point lights.
    ASSERT_NE(LandDrawRecords, nullptr);
    const uint32_t padFlags = LandDrawRecords[0].flags;
    LandDrawRecords[0].flags |= kLandNoPointLights;
    const std::vector<uint8_t> feetUnlit = ShootFromTestCamera(feetEye, feetLook);
    LandDrawRecords[0].flags = padFlags;
    CameraCountInUse = cameras;
    sampletest::DumpPicturesWhenAsked("KORVALE_WALKER39_PICTURE", {&picture, &bare, &feet, &feetUnlit});

    // The body: the upright panel facing the camera, in the panels' colour
    // under the stage light's ambient half (the light falls straight down,
    // along the panel, so it adds no diffuse part). Absent in the bare frame.
    const uint8_t* body = fixture::kWalkerSampleVariants[0].colour;
    const uint32_t lit = 0xFF000000u | uint32_t(body[0] / 2) << 16 | uint32_t(body[1] / 2) << 8 | uint32_t(body[2] / 2);
    int px = 0, py = 0;
    for (const float height : {0.25f, 0.5f, 0.75f}) {
        ProjectWorldPoint(eye, look, {at.x, at.y + fixture::kWalkerSampleHeight * height, at.z}, &px, &py);
        SCOPED_TRACE("body at " + std::to_string(px) + "," + std::to_string(py));
        ASSERT_TRUE(OnScreen(px, py));
        EXPECT_TRUE(modeltest::Near(Pixel(picture, px, py), lit, 6)) << std::hex << Pixel(picture, px, py);
        EXPECT_FALSE(modeltest::Near(Pixel(bare, px, py), lit, 24)) << std::hex << Pixel(bare, px, py);
    }

    // The gauge's fraction bar: rows 419-423 from x 244, 38 pixels of
    // 0xFFFFC000 (a quarter of its 152) then black; none of it in the bare
    // frame, and nothing of it on the rows above and below.
    const uint32_t yellow = 0xFFFFC000u;
    for (const int y : {419, 421, 423}) {
        SCOPED_TRACE("row " + std::to_string(y));
        for (const int x : {244, 262, 281})
            EXPECT_TRUE(modeltest::Near(Pixel(picture, x, y), yellow)) << x << std::hex << " " << Pixel(picture, x, y);
        for (const int x : {282, 330, 395})
            EXPECT_TRUE(modeltest::Near(Pixel(picture, x, y), 0xFF000000u))
                << x << std::hex << " " << Pixel(picture, x, y);
        EXPECT_FALSE(modeltest::Near(Pixel(bare, 262, y), yellow, 24));
    }
    EXPECT_FALSE(modeltest::Near(Pixel(picture, 262, 418), yellow, 24));
    EXPECT_FALSE(modeltest::Near(Pixel(picture, 243, 421), yellow, 24));

    // A cursor on each locked robot: the 32-pixel square of WALKTEX's first
    // texture centred on the locked point (its pop-up long over), drawn
    // behind the robot, so its border shows on all four sides; the bare
    // frame has none of it.
    const uint32_t cursor = fixture::WalkerSampleTextureColour(0);
    auto cursorNear = [&](const std::vector<uint8_t>& frame, int cx, int cy, int dx, int dy) {
        // Along the side's normal, 13 to 18 pixels from the centre.
        for (int d = 13; d <= 18; ++d) {
            const int x = cx + dx * d, y = cy + dy * d;
            if (OnScreen(x, y) && modeltest::Near(Pixel(frame, x, y), cursor, 8)) return true;
        }
        return false;
    };
    for (const VxVector& p : locked) {
        ProjectWorldPoint(eye, look, p, &px, &py);
        SCOPED_TRACE("lock at " + std::to_string(px) + "," + std::to_string(py));
        ASSERT_TRUE(OnScreen(px, py));
        for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
            EXPECT_TRUE(cursorNear(picture, px, py, dx, dy)) << dx << "," << dy;
            EXPECT_FALSE(cursorNear(bare, px, py, dx, dy)) << dx << "," << dy;
        }
        // Well outside the square: no cursor.
        EXPECT_FALSE(modeltest::Near(Pixel(picture, px, py + 30), cursor, 8));
    }

    // The drawn pad under the walker, in its unlit vertex colour, away from
    // the walker's footprint (8 each way from its position) in every frame,
    // and inside it wherever no shade falls: in another player's time stop
    // (no walker, no shade) and with the pad's record refusing point lights.
    const uint8_t* padRgb = fixture::kStage39PadColour;
    const uint32_t padColour = 0xFF000000u | uint32_t(padRgb[0]) << 16 | uint32_t(padRgb[1]) << 8 | padRgb[2];
    const std::vector<VxVector> underFeet = {{at.x - 5.0f, 0.0f, at.z - 4.0f}, {at.x - 5.0f, 0.0f, at.z + 4.0f}};
    const std::vector<VxVector> awayFromFeet = {{at.x - 5.0f, 0.0f, at.z - 14.0f},
                                                {at.x - 5.0f, 0.0f, at.z + 14.0f},
                                                {at.x + 40.0f, 0.0f, at.z - 20.0f},
                                                {at.x + 40.0f, 0.0f, at.z + 20.0f}};
    for (const VxVector& p : awayFromFeet) {
        ProjectWorldPoint(feetEye, feetLook, p, &px, &py);
        SCOPED_TRACE("pad at " + std::to_string(px) + "," + std::to_string(py));
        ASSERT_TRUE(OnScreen(px, py));
        for (const std::vector<uint8_t>* frame : {&feet, &feetBare, &feetUnlit})
            EXPECT_TRUE(modeltest::Near(Pixel(*frame, px, py), padColour, 3)) << std::hex << Pixel(*frame, px, py);
    }
    // The walker's shade: the shade view draws the footprint's texels in full
    // white, and the port's point lights add their texture's colour, so the
    // pad under the footprint clamps to white; only where the shade falls.
    for (const VxVector& p : underFeet) {
        ProjectWorldPoint(feetEye, feetLook, p, &px, &py);
        SCOPED_TRACE("shade at " + std::to_string(px) + "," + std::to_string(py));
        ASSERT_TRUE(OnScreen(px, py));
        for (const std::vector<uint8_t>* frame : {&feetBare, &feetUnlit})
            EXPECT_TRUE(modeltest::Near(Pixel(*frame, px, py), padColour, 3)) << std::hex << Pixel(*frame, px, py);
        EXPECT_TRUE(modeltest::Near(Pixel(feet, px, py), 0xFFFFFFFFu, 3)) << std::hex << Pixel(feet, px, py);
    }
    // Beyond the pad's edge (60 from the start) the land is not drawn.
    ProjectWorldPoint(feetEye, feetLook, {at.x + 65.0f, 0.0f, at.z}, &px, &py);
    ASSERT_TRUE(OnScreen(px, py));
    EXPECT_FALSE(modeltest::Near(Pixel(feet, px, py), padColour, 24)) << std::hex << Pixel(feet, px, py);
    FreeCurrentMode();
    FreeAllTasks();
    SweepDeferredFree(1);
    DemoMode = 0;
    DemoOwnInputCharacter = -1;
}

}  // namespace
