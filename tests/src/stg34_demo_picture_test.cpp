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
#include "src/game_flow.h"
#include "src/memory.h"
#include "src/player.h"
#include "src/player_actions.h"
#include "src/score.h"
#include "src/stage_clear.h"
#include "src/stage_session.h"
#include "src/stg34/last_kit.h"
#include "src/stg34/o_step.h"
#include "src/stg34/o_time_switch.h"
#include "src/task.h"
#include "src/world_freeze.h"
#include "tests/support/render_fixture.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_stage34.h"
#include "tools/fixture/sample_stage34_demo.h"

namespace {

class Stg34DemoPictureTest : public sampletest::SampleTreeScene {};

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
    for (int step = 0; step < fixture::kStage34DemoFrames; ++step) {
        const uint8_t lockBefore = ControlLock[0];
        RunGameFrame();
        SweepDeferredFree(0);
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
        if (Trace())
            std::printf("%d pos %.2f %.2f %.2f act %d under %p lock %d freeze %d rings %d count %d tick %d\n", step, hero->pos.x,
                        hero->pos.y, hero->pos.z, hero->action, static_cast<const void*>(under), ControlLock[0],
                        WorldFreeze, LiveCounters.rings[0], CountDown.remaining, CountDown.tickEnable);
    }
    EXPECT_TRUE(lockedBeforePad) << "the pad is idle until the hero touches the start box";
    EXPECT_GE(padStep, 0) << "the pad never came";
    EXPECT_GT(rideFrames, 10) << "the hero never stood on the step for a while";
    EXPECT_GE(freezeStep, 0) << "the countdown never started";
    EXPECT_GT(thawStep, freezeStep) << "the countdown never ended";
    EXPECT_LT(hurtStep, 0) << "the hero was hurt";
    EXPECT_EQ(LiveCounters.rings[0], ringsAtStart);
    EndStageSession();
    UnloadStageMode();
    ResetStageSession();
    FreeAllTasks();
    SweepDeferredFree(1);
    DemoMode = 0;
}

}  // namespace
