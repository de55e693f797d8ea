// The in-game sequence controller's decisions: play outcomes, the choice of the
// next stage, the final chain, the title countdown and the return-to-title check.
#include <gtest/gtest.h>

#include "port/qtx_asyn.h"
#include "port/render/frame_end.h"

#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/pad.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player_input.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "support/play_session.h"

namespace {

class SequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        testplay::ResetPlaySession();
        ResetPlayerInput();
        for (PadState& pad : PadStates) pad = PadState{};
        SequenceState = 16;
        CurrentStage = 12;
        PlayInterruptCode = 0;
        DemoMode = 0;
        TwoPlayerMode = 0;
        MissionNumber = 0;
        FinalChainActive = 0;
        PomuKeyTaken = 0;
        ReturnToTitleRequest = 0;
        StoryNumber = 0;
        StoryStep = 0;
        LiveCounters.lives[0] = 3;
        FadeColour = 0;
    }
    void TearDown() override {
        testplay::ResetPlaySession();
        SequenceState = 0;
    }
    // Steps until the call returns non-zero; the states passed go to `seen`.
    static int32_t RunToResult(std::vector<int16_t>* seen, int limit = 300) {
        for (int i = 0; i < limit; ++i) {
            const int32_t result = GameSequenceStep();
            if (seen != nullptr && (seen->empty() || seen->back() != SequenceState)) seen->push_back(SequenceState);
            if (result != 0) return result;
        }
        return 0;
    }
};

TEST_F(SequenceTest, PlayOutcomes) {
    struct Case {
        const char* what;
        int16_t stage;
        int16_t code;
        uint8_t mission;
        int32_t lives;
        int16_t state;       // after the play frame
        int16_t nextStage;   // -99: unchanged (starts at 77)
        uint8_t finalChain;  // after (starts at 1)
    };
    const Case cases[] = {
        {"miss, no lives", 12, InterruptMiss, 0, 0, 14, 0, 1},
        {"miss, lives left", 12, InterruptMiss, 0, 2, 9, -99, 1},
        {"miss in chain mission 3", 35, InterruptMiss, 3, 2, 11, 36, 0},
        {"restart on 35", 35, InterruptRestart, 0, 2, 11, 36, 0},
        {"restart on 34", 34, InterruptRestart, 0, 2, 11, 36, 0},
        {"restart on 36", 36, InterruptRestart, 0, 2, 13, -99, 1},
        {"restart elsewhere", 12, InterruptRestart, 0, 2, 13, -99, 1},
        {"next stage", 12, InterruptNextStage, 0, 2, 11, -99, 1},
        {"continue", 12, InterruptContinue, 0, 2, 15, -99, 1},
        {"continue on 34", 34, InterruptContinue, 0, 2, 11, 36, 1},
        {"reload", 12, InterruptReload, 0, 2, 12, -99, 1},
        {"end session", 12, InterruptEndSession, 0, 2, 14, -99, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        CurrentStage = c.stage;
        MissionNumber = c.mission;
        LiveCounters.lives[0] = c.lives;
        NextStage = 77;
        FinalChainActive = 1;
        PlayInterruptCode = c.code;
        EXPECT_EQ(GameSequenceStep(), 0) << c.what;
        EXPECT_EQ(SequenceState, c.state) << c.what;
        EXPECT_EQ(NextStage, c.nextStage == -99 ? 77 : c.nextStage) << c.what;
        EXPECT_EQ(FinalChainActive, c.finalChain) << c.what;
        EXPECT_EQ(PlayInterruptCode, 0) << c.what;
        EXPECT_EQ(PlayerInputEnabled, 0) << c.what;
        EXPECT_EQ(StageIntroActive, 1) << c.what;
    }
}

TEST_F(SequenceTest, MissWithNoLivesEndsTheSession) {
    LiveCounters.lives[0] = 0;
    NextStage = 20;
    PlayInterruptCode = InterruptMiss;
    std::vector<int16_t> seen = {16};
    EXPECT_EQ(RunToResult(&seen), -1);
    EXPECT_EQ(seen, (std::vector<int16_t>{16, 14, 21, 0}));
    EXPECT_EQ(NextStage, 0);
}

TEST_F(SequenceTest, RetryRestartReloadAndContinueReturnToPlay) {
    struct Case {
        const char* what;
        int16_t stage;
        int16_t code;
        int16_t nextStage;
        std::vector<int16_t> path;
        int16_t retries;
    };
    const Case cases[] = {
        {"miss with lives", 12, InterruptMiss, 0, {16, 9, 5, 7, 16}, 1},
        {"restart", 36, InterruptRestart, 0, {16, 13, 7, 16}, 1},
        {"reload", 12, InterruptReload, 0, {16, 12, 5, 7, 16}, 0},
        {"continue", 12, InterruptContinue, 0, {16, 15, 7, 16}, 0},
        {"next stage is this stage", 12, InterruptNextStage, 12, {16, 11, 7, 16}, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        CurrentStage = c.stage;
        NextStage = c.nextStage;
        PlayInterruptCode = c.code;
        std::vector<int16_t> seen = {16};
        for (int i = 0; i < 300; ++i) {
            ASSERT_EQ(GameSequenceStep(), 0) << c.what;
            if (seen.back() != SequenceState) seen.push_back(SequenceState);
            if (SequenceState == 16) break;
        }
        EXPECT_EQ(seen, c.path) << c.what;
        EXPECT_EQ(RetryCount, c.retries) << c.what;
        EXPECT_EQ(CurrentStage, c.stage) << c.what;
        EXPECT_EQ(PlayerInputEnabled, 1) << c.what;
        EXPECT_EQ(KeepCountersOnRestart, 0) << c.what;
    }
}

TEST_F(SequenceTest, RestartOnStage35StartsTheChainAgainAtStage36) {
    CurrentStage = 35;
    FinalChainActive = 1;
    PlayInterruptCode = InterruptRestart;
    std::vector<int16_t> seen = {16};
    EXPECT_EQ(RunToResult(&seen), 1);
    EXPECT_EQ(seen, (std::vector<int16_t>{16, 11, 19, 3}));
    EXPECT_EQ(CurrentStage, 36);
    EXPECT_EQ(PreviousStage, 35);
    // Stage 36 opens a new chain.
    EXPECT_EQ(FinalChainActive, 1);
}

// The change of stage within the final chain: an outer stage starts from the
// chain's saved rings, score and time; 36 opens a new chain from zero with the
// saved copies zeroed (the unload before the rule has lowered the chain flag,
// so 36 always opens one).
TEST_F(SequenceTest, ChainStagesStartFromTheChainsSavedCounters) {
    struct Case {
        int16_t next;
        uint8_t chain;
        bool restored;
    } const cases[] = {{37, 1, true}, {34, 0, true}, {36, 1, false}, {36, 0, false}, {38, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        ResetStageCounters();
        ChainSavedCounters = ChainCounterRecord{{12, 0}, 3400, 1, 2, 3, 0};
        ChainValues[0] = 5;
        LiveCounters.score = 999;
        LiveCounters.rings[0] = 77;
        FinalChainActive = c.chain;
        NextStage = c.next;
        SequenceState = 19;
        EXPECT_EQ(GameSequenceStep(), 1);
        EXPECT_EQ(SequenceState, 3);
        EXPECT_EQ(FinalChainActive, 1);
        EXPECT_EQ(LiveCounters.score, c.restored ? 3400 : 0);
        EXPECT_EQ(HudCounters.score, c.restored ? 3400 : 0);
        EXPECT_EQ(LiveCounters.rings[0], c.restored ? 12 : 0);
        EXPECT_EQ(StageStartTime[0], c.restored ? 1 : 0);
        EXPECT_EQ(StageStartTime[2], c.restored ? 3 : 0);
        EXPECT_EQ(ChainSavedCounters.score, c.restored ? 3400 : 0);
        EXPECT_EQ(ChainValues[0], c.restored ? 5 : 0);
    }
    // Outside the chain the counters are left alone.
    ResetStageCounters();
    LiveCounters.score = 999;
    FinalChainActive = 0;
    NextStage = 12;
    SequenceState = 19;
    EXPECT_EQ(GameSequenceStep(), 1);
    EXPECT_EQ(SequenceState, 0);
    EXPECT_EQ(LiveCounters.score, 999);
    ResetStageCounters();
    ClearChainCounters();
}

TEST_F(SequenceTest, ChooseNextStage) {
    struct Case {
        const char* what;
        uint8_t twoPlayers;
        uint8_t rule;
        uint8_t wins0, wins1;
        int8_t character;
        int16_t stage;
        int16_t round1;  // RoundStages[0] before (round 2 cases)
        uint8_t gardenKey;
        uint8_t chain;
        uint8_t demo;
        int16_t nextStage;  // expected; -99 unchanged (starts at 77)
        int16_t state;
    };
    const Case cases[] = {
        {"2p rule 1 round 1 on 52", 1, 1, 1, 0, 0, 52, -1, 0, 0, 0, 54, 11},
        {"2p rule 1 round 1 on 54", 1, 1, 0, 1, 1, 54, -1, 0, 0, 0, 52, 11},
        {"2p treasure rule 1 on 49", 1, 1, 1, 0, 4, 49, -1, 0, 0, 0, 50, 11},
        {"2p rule 2 round 2", 1, 2, 1, 1, 0, 57, 13, 0, 0, 0, 4, 11},
        {"2p rule 3 round 2, first free", 1, 3, 1, 1, 5, 5, 41, 0, 0, 0, 32, 11},
        {"2p fox replays", 1, 1, 1, 0, 2, 52, -1, 0, 0, 0, 52, 11},
        {"2p rule 4 without options", 1, 4, 1, 0, 0, 30, -1, 0, 0, 0, 30, 11},
        {"2p match over", 1, 1, 2, 0, 0, 52, -1, 0, 0, 0, -99, 14},
        {"2p single-match mode", 2, 1, 1, 0, 0, 52, -1, 0, 0, 0, -99, 14},
        {"2p demo", 1, 1, 1, 0, 0, 52, -1, 0, 0, 1, -99, 14},
        {"garden key", 0, 0, 0, 0, 0, 12, -1, 1, 0, 0, 90, 11},
        {"garden key in a chain section", 0, 0, 0, 0, 0, 36, -1, 1, 1, 0, 35, 8},
        {"plain", 0, 0, 0, 0, 0, 12, -1, 0, 0, 0, -99, 8},
        {"chain 36", 0, 0, 0, 0, 0, 36, -1, 0, 1, 0, 35, 8},
        {"chain 35", 0, 0, 0, 0, 0, 35, -1, 0, 1, 0, 37, 8},
        {"chain 37", 0, 0, 0, 0, 0, 37, -1, 0, 1, 0, 38, 8},
        {"chain 38", 0, 0, 0, 0, 0, 38, -1, 0, 1, 0, 34, 8},
        {"chain 34", 0, 0, 0, 0, 0, 34, -1, 0, 1, 0, 66, 8},
        {"34 outside the chain", 0, 0, 0, 0, 0, 34, -1, 0, 0, 0, -99, 8},
    };
    for (const Case& c : cases) {
        SetUp();
        TwoPlayerMode = c.twoPlayers;
        BattleRule = c.rule;
        RoundWins[0] = c.wins0;
        RoundWins[1] = c.wins1;
        PlayerCharacter[0] = c.character;
        CurrentStage = c.stage;
        RoundStages[0] = c.round1;
        PomuKeyTaken = c.gardenKey;
        FinalChainActive = c.chain;
        DemoMode = c.demo;
        NextStage = 77;
        ChooseNextStage();
        EXPECT_EQ(NextStage, c.nextStage == -99 ? 77 : c.nextStage) << c.what;
        EXPECT_EQ(SequenceState, c.state) << c.what;
        if (c.twoPlayers != 0) EXPECT_EQ(PomuKeyTaken, 0) << c.what;
    }
}

// A story enters stage 36 with the chain flag down (a fresh game): its clear
// starts the chain at 35; without a story, or once the result pose ran, the
// stage keeps its next stage.
TEST_F(SequenceTest, AStorysStage36ClearStartsTheChain) {
    struct Case {
        uint8_t story;
        int16_t stage;
        uint8_t resultPose;
        int16_t nextStage;  // -99: unchanged (starts at 77)
        uint8_t chain;      // after
    };
    for (const Case c : {Case{3, 36, 0, 35, 1}, Case{0, 36, 0, -99, 0}, Case{3, 36, 1, -99, 0}, Case{3, 12, 0, -99, 0},
                         Case{3, 35, 0, -99, 0}}) {
        SetUp();
        StoryNumber = c.story;
        CurrentStage = c.stage;
        ResultPoseActive = c.resultPose;
        NextStage = 77;
        ChooseNextStage();
        EXPECT_EQ(NextStage, c.nextStage == -99 ? 77 : c.nextStage) << int(c.story) << "/" << c.stage;
        EXPECT_EQ(FinalChainActive, c.chain) << int(c.story) << "/" << c.stage;
        EXPECT_EQ(SequenceState, 8);
    }
    ResultPoseActive = 0;
    StoryNumber = 0;
}

// The whole play outcome: story 3's cleared 36 changes to 35 inside the chain
// (the next main state prepares the section without a reset) and the story
// waits at its step until the chain is over.
TEST_F(SequenceTest, Story3sCleared36ChangesTo35InTheChain) {
    StoryNumber = 3;
    StoryStep = 1;
    CurrentStage = 36;
    NextStage = 0;
    PlayInterruptCode = InterruptFinished;
    std::vector<int16_t> seen;
    EXPECT_EQ(RunToResult(&seen), 1);
    EXPECT_EQ(CurrentStage, 35);
    EXPECT_EQ(PreviousStage, 36);
    EXPECT_EQ(FinalChainActive, 1);
    EXPECT_EQ(SequenceState, 3);
    EXPECT_EQ(StoryStep, 1);
    StoryNumber = 0;
    StoryStep = 0;
}

TEST_F(SequenceTest, RandomRoundStageUsesTheRuntimeGenerator) {
    // Rule 2 after round 1 on 13: candidates 57 and 4; the pick is
    // floor(rand() / 32768 x 2) of the generator's next value.
    TwoPlayerMode = 1;
    BattleRule = 2;
    RoundWins[0] = 1;
    PlayerCharacter[0] = 0;
    CurrentStage = 13;
    crt::srand(1234);
    const int value = crt::rand();
    crt::srand(1234);
    ChooseNextStage();
    EXPECT_EQ(NextStage, value < 16384 ? 57 : 4);
    EXPECT_EQ(RoundStages[0], 13);
}

TEST_F(SequenceTest, TitleCountdownReturnsOnTheEleventhFrame) {
    SequenceState = 33;
    TitleCountdown = 10;
    for (int frame = 1; frame <= 10; ++frame) EXPECT_EQ(GameSequenceStep(), 0) << "frame " << frame;
    EXPECT_EQ(GameSequenceStep(), -2);
    EXPECT_EQ(SequenceState, 0);
}

TEST_F(SequenceTest, ReturnToTitleWaitsForTheSave) {
    SequenceState = 48;  // a state that does nothing else
    ReturnToTitleRequest = 1;
    SaveStatus = 1;
    EXPECT_EQ(GameSequenceStep(), 0);
    EXPECT_EQ(SequenceState, 48);
    EXPECT_EQ(ReturnToTitleRequest, 1);
    SaveStatus = 0;
    CurrentStage = 12;
    NextStage = 5;
    FinalChainActive = 1;
    EXPECT_EQ(GameSequenceStep(), 0);
    EXPECT_EQ(SequenceState, 33);
    EXPECT_EQ(ReturnToTitleRequest, 0);
    EXPECT_EQ(TitleCountdown, 10);
    EXPECT_EQ(NextStage, 0);
    EXPECT_EQ(FinalChainActive, 0);
    EXPECT_EQ(PreviousStage, 12);
    EXPECT_EQ(CurrentStage, 0);
    // Then the countdown: -2 on the 11th frame.
    int frames = 0;
    int32_t result = 0;
    while (result == 0 && frames < 20) {
        result = GameSequenceStep();
        ++frames;
    }
    EXPECT_EQ(result, -2);
    EXPECT_EQ(frames, 11);
}

// Preparing a session resets the game-flow latches: only the two input-hold
// flags. A return to the title asked for before (here while a save ran) stays
// pending, and the sequence takes it once the save is over.
TEST_F(SequenceTest, ResettingTheLatchesKeepsAPendingReturnToTitle) {
    ReturnToTitleRequest = 1;
    PlayInterruptCode = 3;
    InputHoldFlags[0] = 1;
    InputHoldFlags[1] = 1;
    ResetGameFlowLatches();
    EXPECT_EQ(InputHoldFlags[0], 0);
    EXPECT_EQ(InputHoldFlags[1], 0);
    EXPECT_EQ(ReturnToTitleRequest, 1);
    EXPECT_EQ(PlayInterruptCode, 3);

    InputHoldFlags[1] = 1;
    PrepareGameSequence();  // no garden key: resets the latches
    EXPECT_EQ(InputHoldFlags[1], 0);
    EXPECT_EQ(ReturnToTitleRequest, 1);
    SequenceState = 48;  // a state that does nothing else
    SaveStatus = 0;
    EXPECT_EQ(GameSequenceStep(), 0);
    EXPECT_EQ(SequenceState, 33);
    EXPECT_EQ(ReturnToTitleRequest, 0);
}

// The reload (12), play (16, outside the garden) and garden-quit (29) states
// turn the loading overlay on: loads from them hold the last frame with the
// overlay instead of the now-loading screen. Play clears the overlay's present
// count and the sign's frame; the garden quit captures the screen once per entry.
TEST_F(SequenceTest, ReloadPlayAndGardenQuitEnableTheLoadingOverlay) {
    struct Case {
        int16_t state, stage;
        int32_t mode;  // LoadingScreenMode after one step
    };
    const Case cases[] = {{12, 12, 0}, {16, 12, 0}, {16, 90, 1}, {29, 90, 0}};
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(testing::Message() << "state " << c.state << " stage " << c.stage);
        SequenceState = c.state;
        CurrentStage = c.stage;
        LoadingScreenMode = 1;
        NowLoadingOverlayCounter = 3;
        NowLoadingFrame = 7;
        GameSequenceStep();
        EXPECT_EQ(LoadingScreenMode, c.mode);
        if (c.state == 16 && c.stage != 90) {
            EXPECT_EQ(NowLoadingOverlayCounter, 0);
            EXPECT_EQ(NowLoadingFrame, 0);
            EXPECT_EQ(LoadingRedrawAllowed, 1);
        }
    }
    SetUp();
    SequenceState = 29;
    CurrentStage = 90;
    CaptureFrameRequest = 0;
    GameSequenceStep();
    EXPECT_EQ(CaptureFrameRequest, 1);
    CaptureFrameRequest = 0;
    GameSequenceStep();
    EXPECT_EQ(CaptureFrameRequest, 0) << "once per entry";
    LoadingScreenMode = 1;
}

// The save and card windows over the stage-name display (states 30-32) draw
// only the message frame: no task is drawn, while the same windows during play
// (22, 25, 26) draw the game frame under them. The input step runs in both.
TEST_F(SequenceTest, WindowsOverTheStageNameDisplayDrawOnlyTheMessageFrame) {
    static int drawn = 0;
    struct Case {
        int16_t state;
        bool frameDrawn;
    };
    const Case cases[] = {{30, false}, {31, false}, {32, false}, {22, true}, {25, true}, {26, true}};
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.state);
        Task* task = CreateTask(1, nullptr, "drawn");
        ASSERT_NE(task, nullptr);
        task->display = [](Task*) { ++drawn; };
        drawn = 0;
        SequenceState = c.state;
        MessageTimer = 5;
        CardWarningActive = 1;
        ActiveSaveSlot = 0;
        LogicStepIndex = 3;
        GameSequenceStep();
        EXPECT_EQ(drawn > 0, c.frameDrawn);
        EXPECT_EQ(LogicStepIndex, 0);
        FreeAllTasks();
    }
}

TEST_F(SequenceTest, UnusedStatesChangeTheStage) {
    for (int16_t state : {int16_t(4), int16_t(6), int16_t(27), int16_t(28), int16_t(34), int16_t(51), int16_t(200)}) {
        SequenceState = state;
        EXPECT_EQ(GameSequenceStep(), 0) << state;
        EXPECT_EQ(SequenceState, 19) << state;
    }
    SequenceState = 49;
    EXPECT_EQ(GameSequenceStep(), 0);
    EXPECT_EQ(SequenceState, 49);
}

TEST_F(SequenceTest, FinishedPlayStepsTheStory) {
    struct Case {
        uint8_t story;
        int16_t stage;
        uint8_t gardenKey;
        uint8_t step;
    };
    for (const Case c : {Case{3, 12, 0, 1}, Case{0, 12, 0, 0}, Case{3, 36, 0, 0}, Case{3, 12, 1, 0}}) {
        SetUp();
        StoryNumber = c.story;
        StoryStep = 0;
        MiniEventPending = 0;
        CurrentStage = c.stage;
        PomuKeyTaken = c.gardenKey;
        PlayInterruptCode = InterruptFinished;
        GameSequenceStep();
        EXPECT_EQ(StoryStep, c.step) << int(c.story) << "/" << c.stage;
        EXPECT_EQ(MiniEventPending, c.step) << int(c.story) << "/" << c.stage;
    }
    StoryNumber = 0;
}

TEST_F(SequenceTest, PauseAndResume) {
    PlayerInputEnabled = 1;
    StageIntroActive = 0;
    PadStates[0].support = 0x1F07FE;
    PadStates[0].pressed = 0x8;
    EXPECT_EQ(GameSequenceStep(), 0);
    EXPECT_EQ(SequenceState, 17);
    EXPECT_EQ(PauseOwner, 1);
    PadStates[0].pressed = 0;
    EXPECT_EQ(GameSequenceStep(), 0);
    EXPECT_EQ(SequenceState, 17);
    PadStates[0].pressed = 0x8;
    EXPECT_EQ(GameSequenceStep(), 0);
    EXPECT_EQ(SequenceState, 16);
    EXPECT_EQ(PauseOwner, 0);
}

}  // namespace
