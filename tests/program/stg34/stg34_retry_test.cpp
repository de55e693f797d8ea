// A miss and its retry on stage 34 as the sequence runs them (the players
// reloaded at the start, a new mode task started, no new init): the new mode
// task's first exec sets the stage up again, so a few steps into the retry
// the stage stands as it stood a few steps into its first start: the start
// box holding player 0's pad idle, every electricity hazard, the opening
// message on screen, the band message not yet shown.
#include <gtest/gtest.h>

#include <vector>

#include "src/kernel/memory.h"
#include "src/kernel/message_window.h"
#include "src/kernel/mode.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/stg34/last_kit_objects.h"
#include "src/stg34/stg34.h"
#include "tests/support/level_tasks.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage34.h"

namespace {

using stagetest::CountTasks;

// What the stage's set-up makes and resets, as the stage shows it.
struct SetupState {
    int startBoxes = 0;
    int hazards = 0;
    int messengers = 0;
    bool messageOpen = false;
    uint8_t padLock = 0;
    uint8_t bandMessageShown = 0;
    bool bottomMusic = false;
};

SetupState TakeSetupState() {
    SetupState s;
    s.startBoxes = CountTasks(2, "InputColi");
    s.hazards = CountTasks(2, "DenkiColi");
    s.messengers = CountTasks(2, "MsgerDmyTaskExec");
    s.messageOpen = CurrentMessageWindow != nullptr;
    s.padLock = ControlLock[0];
    s.bandMessageShown = Stage34MessageShown[1];
    s.bottomMusic = Stage34MusicSwitched();
    return s;
}

class Stg34RetryTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        savedRetries_ = RetryCount;
    }
    void TearDown() override {
        RetryCount = savedRetries_;
        StopMessageSystem();
        SampleTreeScene::TearDown();
    }
    int16_t savedRetries_ = 0;
};

// The hero starts inside the start box: on the first step the box holds his
// pad idle, on the next his touch gives it back and the box goes. Each of the
// first steps after the retry shows what the same step of the first start
// showed.
TEST_F(Stg34RetryTest, ARetryAfterAMissSetsTheStageUpAgain) {
    constexpr int kLookSteps = 4;
    PlayStage("stg34", 34, &Stg34Mode, 1);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<SetupState> first{TakeSetupState()};
    const stagetest::UndrawnFrames undrawn;
    for (int step = 1; step < kLookSteps; ++step) {
        stagetest::StageFrame();
        first.push_back(TakeSetupState());
    }
    // The first step as the stage's set-up makes it (the hazards from the
    // sample tree's electricity: two pillar trees, the wheel tree and the
    // plate).
    EXPECT_EQ(first[0].startBoxes, 1);
    EXPECT_EQ(first[0].padLock, 0);
    EXPECT_EQ(first[0].hazards, 2 * fixture::kStage34DenkiNodes + fixture::kStage34WheelNodes + 1);
    EXPECT_EQ(first[0].messengers, 1);
    EXPECT_TRUE(first[0].messageOpen);
    EXPECT_EQ(first[0].bandMessageShown, 0);
    EXPECT_FALSE(first[0].bottomMusic);
    EXPECT_EQ(first.back().startBoxes, 0);
    EXPECT_EQ(first.back().padLock, 1);

    // The play goes on (the opening message closes); the band message was
    // shown on the way; then the miss and its retry.
    stagetest::StageFrames(600);
    Stage34MessageShown[1] = 1;
    ++RetryCount;
    ReloadPlayersForRetry();
    StartStageMode();
    for (int step = 0; step < kLookSteps; ++step) {
        SCOPED_TRACE(step);
        stagetest::StageFrame();
        const SetupState retry = TakeSetupState();
        EXPECT_EQ(retry.startBoxes, first[step].startBoxes);
        EXPECT_EQ(retry.padLock, first[step].padLock);
        EXPECT_EQ(retry.hazards, first[step].hazards);
        EXPECT_EQ(retry.messengers, first[step].messengers);
        EXPECT_EQ(retry.messageOpen, first[step].messageOpen);
        EXPECT_EQ(retry.bandMessageShown, first[step].bandMessageShown);
        EXPECT_EQ(retry.bottomMusic, first[step].bottomMusic);
    }

    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

}  // namespace
