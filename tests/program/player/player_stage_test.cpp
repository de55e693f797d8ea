// A stage session of the sample tree with its players: the common motion list
// and the history come with the session, player 0 is set up by the common
// record, the collision pass runs every logic step, and the stage's release
// leaves nothing behind.
#include <gtest/gtest.h>

#include "port/vx_motion.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"
#include "tests/support/stage_frame.h"

namespace {

// Registers its class-2 record every step, as objects do from their exec.
void RegisteringExec(Task* task) { CollisionRegister(task); }

TEST(PlayerStage, SampleStageSetsPlayersUpAndRunsTheCollisionPass) {
    EnterSampleGameDir();
    InstallAllocatorTable();
    if (CurrentModeRow != nullptr) FreeCurrentMode();
    FreeAllTasks();
    ResetStageSession();
    ResetSequenceState();
    SweepDeferredFree(1);
    const size_t base = GameBlocksHeld();

    PlayerCharacter[0] = 0;
    TwoPlayerMode = 0;
    DemoMode = 0;
    SetNamedStageMode("stg00", 0);
    CurrentStage = 0;
    PrepareGameSequence();
    ASSERT_TRUE(LoadStageMode());
    InitStageMode();
    StartStageMode();

    ASSERT_NE(PlayerCommonMotionList, nullptr);
    for (int motion = 0; motion < 3; ++motion) {
        ASSERT_NE(CharacterMotionTable[motion].motion, nullptr) << motion;
        EXPECT_EQ(CharacterMotionTable[motion].nodeCount, 3);
    }
    EXPECT_EQ(CharacterMotionTable[1].motion->frameCount, 60u);
    ASSERT_NE(PlayerWorks[0], nullptr);
    EXPECT_EQ(PlayerWorks[0]->characterId, 0);
    EXPECT_NE(PlayerWorks[0]->sphereQuery, nullptr);
    EXPECT_NE(PlayerPositionHistory, nullptr);

    Task* object = CreateTaskWithWorks(kTaskWorkObject, 2, RegisteringExec, "registering");
    CollisionShape sphere{};
    sphere.a = 1.0f;
    ASSERT_EQ(CollisionInit(object, &sphere, 1, 2), 1);
    for (int frame = 0; frame < 3; ++frame) {
        stagetest::StageFrame();
        EXPECT_EQ(CollisionGetPrevClassCount(0), 1) << frame;  // registered and passed in the step
    }

    EndStageSession();
    UnloadStageMode();
    EXPECT_EQ(PlayerCommonMotionList, nullptr);
    EXPECT_EQ(PlayerPositionHistory, nullptr);
    EXPECT_EQ(PlayerWorks[0], nullptr);
    EXPECT_EQ(CharacterMotionTable[0].motion, nullptr);
    if (CurrentModeRow != nullptr) FreeCurrentMode();
    FreeAllTasks();
    ResetStageSession();
    ResetSequenceState();
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), base);
}

}  // namespace
