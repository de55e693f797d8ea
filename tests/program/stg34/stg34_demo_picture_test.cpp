// Stage 34 of the sample tree played in-process from the stage's own demo
// ("demo34.bin") through the game's frame step, as the front end's
// "demo:stg34" plays it: the hero's pad is idle until he touches the start
// box, he rides the lifting step, shoves the time switch's ball (the world
// freezes) and walks through the laser while it stands still, unhurt, and the
// countdown runs out. Frames shot off-screen show the hall's band rows, the
// floor, and the laser's beams before the freeze and none during it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/score.h"
#include "src/player/stage_clear.h"
#include "src/kernel/stage_session.h"
#include "src/stg34/last_kit_objects.h"
#include "src/stg34/o_step.h"
#include "src/stg34/o_time_switch.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "tests/support/render_fixture.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage34.h"
#include "tools/fixture/sample_stage34_demo.h"

namespace {

class Stg34DemoPictureTest : public sampletest::SampleTreeScene {};

bool OnScreen(int x, int y) { return x >= 0 && x < 640 && y >= 0 && y < 480; }

// The sample's colours: the laser beam's red (255, 32, 16, drawn additively),
// the first tunnel part's red pads (230, 40, 40, seen dimmed by the light),
// the step's blue-grey slab
// (120, 136, 160) and the floor's teal (40, 150, 140).
bool Red(int r, int g, int b) { return r > 90 && r > g + 50 && r > b + 50; }
bool StepGrey(int r, int g, int b) { return b > r + 10 && b > g && g >= r && g < r + 30 && b > 50; }
// The beam adds its red to what lies behind it (the teal floor here).
bool Beam(int r, int g, int b) { return r > 200 && r > g + 30 && r > b + 50; }
bool Teal(int r, int g, int b) { return g > r + 50 && b > r + 40; }

bool AnyNear(const std::vector<uint8_t>& frame, int x, int y, int radius, bool (*is)(int, int, int)) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            if (!OnScreen(x + dx, y + dy)) continue;
            const uint32_t c = rendertest::PixelAt(frame, 640, uint32_t(x + dx), uint32_t(y + dy));
            if (is(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF))) return true;
        }
    return false;
}

bool Trace() { return std::getenv("KORVALE_STG34_DEMO_TRACE") != nullptr; }

TEST_F(Stg34DemoPictureTest, TheHeroGetsHisPadRidesTheStepFreezesTheWorldAndCrossesTheLaserUnhurt) {
    ASSERT_TRUE(StartStageDemo("stg34", 34, 0));
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    if (Trace()) {
        VxVector at;
        int32_t yaw = 0;
        GetStageStartPosition(0, &at, &yaw);
        std::printf("start %.2f %.2f %.2f yaw %d hero %.2f %.2f %.2f\n", at.x, at.y, at.z, yaw,
                    PlayerObjectWorks[0]->pos.x, PlayerObjectWorks[0]->pos.y, PlayerObjectWorks[0]->pos.z);
    }
    const int32_t ringsAtStart = LiveCounters.rings[0];
    int padStep = -1, rideFrames = 0, freezeStep = -1, thawStep = -1, hurtStep = -1;
    bool lockedBeforePad = false;
    // From behind the start, over the floor, looking along +x and down to the
    // laser's middle row: the tunnel pads, the step and the beams are in view.
    const float z = fixture::kStage34DemoStart[2], y = fixture::kStage34DemoFloorY;
    const VxVector eye{-40.0f, y + 60.0f, z + 160.0f};
    const VxVector target{fixture::kStage34DemoLaserX, fixture::kStage34DemoLaserY, z};
    const VxVector look{target.x - eye.x, target.y - eye.y, target.z - eye.z};
    std::vector<uint8_t> before, during;
    auto shoot = [&] {
        const int32_t cameras = CameraCountInUse;
        CameraCountInUse = 0;
        std::vector<uint8_t> picture = ShootFromTestCamera(eye, look);
        CameraCountInUse = cameras;
        return picture;
    };
    for (int step = 0; step < fixture::kStage34DemoFrames; ++step) {
        const uint8_t lockBefore = ControlLock[0];
        stagetest::StageFrame();
        const ObjectWork* hero = PlayerObjectWorks[0];
        const PlayerWork* work = PlayerWorks[0];
        ASSERT_NE(hero, nullptr) << step;
        ASSERT_NE(work, nullptr) << step;
        if (padStep < 0 && lockBefore == 0) lockedBeforePad = true;
        if (padStep < 0 && ControlLock[0] == 1) padStep = step;
        const Task* under = work->objectUnder;
        if (under != nullptr && under->exec == &ObjectStepExec) ++rideFrames;
        if (freezeStep < 0 && WorldFreeze == 2) freezeStep = step;
        if (freezeStep >= 0 && thawStep < 0 && WorldFreeze == 0) thawStep = step;
        if (hurtStep < 0 && (hero->action == kActionHurt || (hero->flags & 0x8000) != 0)) hurtStep = step;
        // Before the freeze, once the hero has left the step behind him; during
        // it, once he is past the laser.
        if (before.empty() && WorldFreeze == 0 && hero->pos.x > fixture::kStage34DemoStepX + 40.0f) before = shoot();
        if (during.empty() && WorldFreeze == 2 && hero->pos.x > fixture::kStage34DemoLaserX + 60.0f) during = shoot();
        if (Trace())
            std::printf("%d pos %.2f %.2f %.2f act %d under %p lock %d freeze %d rings %d count %d tick %d\n", step,
                        hero->pos.x, hero->pos.y, hero->pos.z, hero->action, static_cast<const void*>(under),
                        ControlLock[0], WorldFreeze, LiveCounters.rings[0], CountDown.remaining, CountDown.tickEnable);
    }
    EXPECT_TRUE(lockedBeforePad) << "the pad is idle until the hero touches the start box";
    EXPECT_GE(padStep, 0) << "the pad never came";
    EXPECT_GT(rideFrames, 10) << "the hero never stood on the step for a while";
    EXPECT_GE(freezeStep, 0) << "the countdown never started";
    EXPECT_GT(thawStep, freezeStep) << "the countdown never ended";
    EXPECT_LT(hurtStep, 0) << "the hero was hurt";
    EXPECT_EQ(LiveCounters.rings[0], ringsAtStart);

    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(during.empty());
    sampletest::DumpPicturesWhenAsked("KORVALE_STG34_DEMO_PICTURE", {&before, &during});
    auto at = [&](const VxVector& p, int* x, int* yy) {
        ProjectWorldPoint(eye, look, p, x, yy);
        return OnScreen(*x, *yy);
    };
    int px = 0, py = 0;
    // The first tunnel part's red pads (40 each side of their nodes), drawn
    // with the hall's band 0x2: some point of them is in view and red.
    int padsSeen = 0, padsRed = 0;
    for (const auto& node : fixture::kStage34TunnelNodes)
        for (float dx = -30.0f; dx <= 30.0f; dx += 15.0f) {
            if (!at({node[0] + dx, node[1] + 20.0f, node[2]}, &px, &py)) continue;
            ++padsSeen;
            if (AnyNear(before, px, py, 1, &Red)) ++padsRed;
        }
    EXPECT_GT(padsSeen, 0);
    EXPECT_GT(padsRed, 0) << "no tunnel pad in view";
    // The step's slab.
    ASSERT_TRUE(at({fixture::kStage34DemoStepX, y + 3.0f - fixture::kStage34DemoStepSink, z}, &px, &py));
    EXPECT_TRUE(AnyNear(before, px, py, 2, &StepGrey)) << "step at " << px << "," << py;
    // The floor between the step and the switch.
    ASSERT_TRUE(at({fixture::kStage34DemoStepX + 50.0f, y, z + 60.0f}, &px, &py));
    EXPECT_TRUE(AnyNear(before, px, py, 0, &Teal)) << "floor at " << px << "," << py;
    // The laser's rows across the way (rows 15 apart between emitters 60 each
    // side of the middle): a beam before the freeze, none during it.
    int beamBefore = 0, beamDuring = 0;
    for (int row = 0; row < 3; ++row)
        for (float dz = -50.0f; dz <= 50.0f; dz += 5.0f) {
            if (!at({fixture::kStage34DemoLaserX, fixture::kStage34DemoLaserY + 15.0f * float(row), z + dz}, &px, &py))
                continue;
            if (AnyNear(before, px, py, 1, &Beam)) ++beamBefore;
            if (AnyNear(during, px, py, 1, &Beam)) ++beamDuring;
        }
    EXPECT_GT(beamBefore, 0) << "no beam before the freeze";
    EXPECT_EQ(beamDuring, 0) << "a beam shows while the world stands still";
    EndStageSession();
    UnloadStageMode();
    ResetStageSession();
    FreeAllTasks();
    SweepDeferredFree(1);
    DemoMode = 0;
}

}  // namespace
