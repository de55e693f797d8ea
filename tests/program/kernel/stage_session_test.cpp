// The stage session inside the sequence: a generated stage mode is loaded,
// started and played frame by frame; the 50 Hz catch-up rule; character
// loaders and fix-ups; pause requests; demo ends; a missing mode file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/pad.h"
#include "src/object/o_peddai.h"
#include "src/kernel/fade.h"
#include "src/frontend/hud.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playerload.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/figure/ferrin/ferrin.h"
#include "src/figure/grimbolt/grimbolt.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/walker/walker_work.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "support/play_session.h"
#include "support/resource_tree.h"
#include "tools/fixture/mode_files.h"
#include "tests/support/level_tasks.h"

namespace {

using stagetest::CountTasks;

// The stage's own routines: count their calls.
int g_inits = 0, g_frees = 0, g_execs = 0;
void TestInit() { ++g_inits; }
void TestFree() { ++g_frees; }
int32_t TestExec() {
    ++g_execs;
    return 0;
}
ModeDescriptor g_testStage = {{'S', 'T', 'G', '1', '4', ' ', ' ', ' '}, ModeKindPlay, TestInit, TestFree, TestExec};

class StageSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        testplay::ResetPlaySession();
        ResetPlayerInput();
        for (PadState& pad : PadStates) pad = PadState{};
        for (Task*& t : PlayerTasks) t = nullptr;
        for (ObjectWork*& w : PlayerObjectWorks) w = nullptr;
        SequenceState = 0;
        PlayInterruptCode = 0;
        DemoMode = 0;
        TwoPlayerMode = 0;
        MissionNumber = 0;
        FinalChainActive = 0;
        PomuKeyTaken = 0;
        ReturnToTitleRequest = 0;
        PendingCharacterEnabled = 0;
        PendingCharacterChoice = -2;
        PlayerCharacter[0] = 0;
        PlayerCharacter[1] = 0;
        FadeColour = 0;
        g_inits = g_frees = g_execs = 0;
        tree_.WriteData("stg19D.REL", fixture::ModeDataFile(0x100));
        tree_.WriteData("stg41D.REL", fixture::ModeDataFile(0x100));
    }
    void TearDown() override {
        testplay::ResetPlaySession();
        ResetPlayerInput();
        FrameRateMode = 0;
        DemoMode = 0;
        for (PadState& pad : PadStates) pad = PadState{};
    }
    static void PressStart(int pad, bool down) {
        PadStates[pad].support = 0x1F07FE;
        PadStates[pad].pressed = down ? 0x8u : 0u;
        PadStates[pad].held = down ? 0x8u : 0u;
    }
    // Steps the sequence until it reaches `state` (or gives up); the states seen go to `seen`.
    static int32_t StepUntil(int16_t state, std::vector<int16_t>* seen, int limit = 1000) {
        int32_t result = 0;
        for (int i = 0; i < limit && SequenceState != state; ++i) {
            result = GameSequenceStep();
            if (seen != nullptr && (seen->empty() || seen->back() != SequenceState)) seen->push_back(SequenceState);
            if (result != 0) break;
        }
        return result;
    }
    testtree::ResourceTree tree_;
};

TEST_F(StageSessionTest, HeadlessRunThroughTheSequence) {
    CurrentStage = 19;
    ASSERT_EQ(PrepareGameSequence(), 1);
    ASSERT_EQ(SequenceState, 0);
    std::vector<int16_t> seen = {0};
    // State 0 loads the mode; the stage then runs the test routines.
    ASSERT_EQ(GameSequenceStep(), 0);
    ASSERT_EQ(SequenceState, 1);
    ASSERT_TRUE(StageModeLoaded());
    seen.push_back(1);
    SetCurrentMode(&g_testStage);
    ASSERT_EQ(StepUntil(16, &seen), 0);
    EXPECT_EQ(seen, (std::vector<int16_t>{0, 1, 2, 7, 16}));
    EXPECT_EQ(g_inits, 1);
    EXPECT_EQ(PlayerInputEnabled, 1);
    EXPECT_EQ(StageIntroActive, 0);
    EXPECT_EQ(FadeColour, 0u);
    ASSERT_NE(StageModeTask, nullptr);
    EXPECT_STREQ(StageModeTask->name, "pfo->exec.subprgmanager");
    ASSERT_NE(PlayerTasks[0], nullptr);  // the hero was created for player 0

    // 600 play frames: one logic step each, then 720 in 50 Hz mode (two every fifth).
    // The stage has no goal: no frame count ends it, it plays on.
    struct Case {
        uint8_t rateMode;
        int expectedSteps;
    };
    for (const Case c : {Case{0, 600}, Case{2, 720}}) {
        FrameRateMode = c.rateMode;
        const int before = g_execs;
        for (int frame = 0; frame < 600; ++frame) {
            ASSERT_EQ(GameSequenceStep(), 0);
            ASSERT_EQ(SequenceState, 16);
        }
        EXPECT_EQ(g_execs - before, c.expectedSteps) << "rate mode " << int(c.rateMode);
    }
    EXPECT_EQ(StageEnded, 0);
    EXPECT_EQ(PlayInterruptCode, 0);
    FrameRateMode = 0;

    // The stage is finished: the next stage is chosen, state 8 fades out, state 19
    // unloads the mode and the call returns 1.
    NextStage = 19;
    PlayInterruptCode = InterruptFinished;
    seen.assign(1, SequenceState);
    ASSERT_EQ(GameSequenceStep(), 0);
    EXPECT_EQ(SequenceState, 8);
    EXPECT_EQ(PlayInterruptCode, 0);
    int32_t result = 0;
    for (int i = 0; i < 200 && result == 0; ++i) {
        result = GameSequenceStep();
        if (seen.back() != SequenceState) seen.push_back(SequenceState);
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(seen, (std::vector<int16_t>{16, 8, 19, 0}));
    EXPECT_EQ(CurrentStage, 19);
    EXPECT_EQ(PreviousStage, 19);
    EXPECT_EQ(g_frees, 1);
    EXPECT_FALSE(StageModeLoaded());
    EXPECT_EQ(StageModeTask, nullptr);
}

// Session preparation clears the HUD mission bytes and the chain's saved
// counters unless a final chain runs; the stage-state reset raises HUD flag 1
// and takes the timer from its start values unless counters are kept; the
// stage start raises flag 1 for mission 3 (with its countdown), else flag 2.
TEST_F(StageSessionTest, HudBytesFlagsAndChainCountersAtSessionAndStageStart) {
    CurrentStage = 19;
    for (uint8_t chain : {1, 0}) {
        SCOPED_TRACE(int(chain));
        for (int i = 0; i < 3; ++i) HudMissionBytes[i] = HudMissionMirror[i] = uint8_t(i + 1);
        ChainSavedCounters.score = 500;
        ChainValues[1] = 9;
        FinalChainActive = chain;
        PrepareGameSequence();
        EXPECT_EQ(HudMissionBytes[2], chain ? 3 : 0);
        EXPECT_EQ(HudMissionMirror[0], chain ? 1 : 0);
        EXPECT_EQ(ChainSavedCounters.score, chain ? 500 : 0);
        EXPECT_EQ(ChainValues[1], chain ? 9 : 0);
    }
    FinalChainActive = 0;

    StageStartTime[0] = 2;
    StageStartTime[1] = 3;
    StageStartTime[2] = 4;
    LiveCounters.rings[0] = 40;
    HudFlags = 0;
    StageOnceFlags = 0x300;  // both key boxes after the key have given their animals
    KeepCountersOnRestart = 1;
    ResetStageState();
    EXPECT_EQ(HudFlags, 0);
    EXPECT_EQ(LiveCounters.rings[0], 40);
    EXPECT_EQ(StageOnceFlags, 0x300u);  // a keeping restart keeps them
    KeepCountersOnRestart = 0;
    ResetStageState();
    EXPECT_EQ(StageOnceFlags, 0u);
    EXPECT_EQ(HudFlags, kHudFlag1);
    EXPECT_EQ(LiveCounters.rings[0], 0);
    EXPECT_EQ(HudCounters.minutes, 2);
    EXPECT_EQ(HudCounters.seconds, 3);
    EXPECT_EQ(HudCounters.frames, 4);
    std::memset(StageStartTime, 0, sizeof StageStartTime);

    for (uint8_t mission : {3, 0}) {
        SCOPED_TRACE(int(mission));
        MissionNumber = mission;
        HudFlags = 0;
        StartStageMode();
        EXPECT_EQ(HudFlags, mission == 3 ? kHudFlag1 : kHudFlag2);
        EXPECT_EQ(MissionCountdownActive, mission == 3 ? 1 : 0);
        if (mission == 3) EXPECT_EQ(MissionCountdown[0], 10);
    }
    MissionNumber = 0;
    MissionCountdownActive = 0;

    // The stage start clears the pedestal slots' eight bits, except through the
    // run of stages 34 to 38, where switched slots are carried on.
    for (int16_t stage : {19, 36}) {
        SCOPED_TRACE(stage);
        CurrentStage = stage;
        PedestalActivationMask = 0x1A5u;
        StartStageMode();
        EXPECT_EQ(PedestalActivationMask, stage == 36 ? 0x1A5u : 0x100u);
    }
    PedestalActivationMask = 0;
    CurrentStage = 19;
}

TEST_F(StageSessionTest, FiftyHertzRuleRunsTwoStepsEveryFifthFrame) {
    FrameRateMode = 2;
    const int32_t expected[] = {1, 1, 1, 1, 2, 1, 1, 1, 1, 2, 1};
    for (int frame = 0; frame < 11; ++frame) {
        const uint32_t before = SessionLogicSteps;
        RunGameFrame();
        EXPECT_EQ(LogicSteps, expected[frame]) << "frame " << frame + 1;
        EXPECT_EQ(int32_t(SessionLogicSteps - before), expected[frame]) << "frame " << frame + 1;
        EXPECT_EQ(LogicStepIndex, expected[frame]);
    }
    // A counter above 5 also restarts the count.
    FiftyHertzCounter = 9;
    RunGameFrame();
    EXPECT_EQ(LogicSteps, 1);
    EXPECT_EQ(FiftyHertzCounter, 0);
    FrameRateMode = 0;
    for (int frame = 0; frame < 6; ++frame) {
        RunGameFrame();
        EXPECT_EQ(LogicSteps, 1);
    }
}

TEST_F(StageSessionTest, PauseRequestsByPad) {
    PlayerInputEnabled = 1;
    struct Case {
        bool pad0, pad1;
        uint8_t twoPlayers, intro, miniEvent, ended;
        int32_t result;
    };
    const Case cases[] = {
        {true, false, 0, 0, 0, 0, 1}, {true, true, 1, 0, 0, 0, 1},   // both: pad 0 wins
        {false, true, 1, 0, 0, 0, 2}, {false, true, 0, 0, 0, 0, 0},  // one player: pad 1 does not pause
        {true, false, 0, 1, 0, 0, 0},                                // stage intro
        {true, false, 0, 0, 1, 0, 0},                                // mini event
        {true, false, 0, 0, 0, 1, 0},                                // stage ended
    };
    for (const Case& c : cases) {
        PressStart(0, c.pad0);
        PressStart(1, c.pad1);
        TwoPlayerMode = c.twoPlayers;
        StageIntroActive = c.intro;
        MiniEventActive = c.miniEvent;
        StageEnded = c.ended;
        EXPECT_EQ(RunGameFrame(), c.result)
            << c.pad0 << c.pad1 << int(c.twoPlayers) << int(c.intro) << int(c.miniEvent) << int(c.ended);
    }
}

TEST_F(StageSessionTest, StartDuringTheFadeInDoesNotPause) {
    CurrentStage = 41;  // a stage whose play has no intro that locks the pause
    PrepareGameSequence();
    SequenceState = 3;  // load and start at once
    ASSERT_EQ(GameSequenceStep(), 0);
    ASSERT_EQ(SequenceState, 7);
    PressStart(0, true);
    for (int i = 0; i < 200 && SequenceState == 7; ++i) {
        ASSERT_EQ(GameSequenceStep(), 0);
        EXPECT_NE(SequenceState, 17);
    }
    ASSERT_EQ(SequenceState, 16);
    EXPECT_EQ(PauseOwner, 0);
    // In play the same press pauses.
    ASSERT_EQ(GameSequenceStep(), 0);
    EXPECT_EQ(SequenceState, 17);
    EXPECT_EQ(PauseOwner, 1);
}

TEST_F(StageSessionTest, DemoEndsOnStartOrWhenThePlayerLosesControl) {
    CurrentStage = 19;
    DemoMode = 1;
    PlayerInputEnabled = 1;
    PlayerControlEnabled[0] = 1;
    ASSERT_NE(LoadVantu(0), nullptr);
    struct Case {
        const char* what;
        int pad;
        bool noControl;
        uint32_t logicFrames;  // the demo frame index at the step
        bool ends;
    };
    // The demo buffer holds 20,852 frames: a step past its last frame ends the demo.
    for (const Case c :
         {Case{"START on pad 0", 0, false, 0, true}, Case{"START on pad 2", 2, false, 0, true},
          Case{"player stopped", -1, true, 0, true}, Case{"last frame of the demo buffer", -1, false, 20851, false},
          Case{"past the demo buffer", -1, false, 20852, true}}) {
        PlayInterruptCode = 0;
        DemoBufferExhausted = 0;
        StageLogicFrames = c.logicFrames;
        for (PadState& pad : PadStates) pad = PadState{};
        if (c.pad >= 0) PressStart(c.pad, true);
        PlayerObjectWorks[0]->flags = c.noControl ? kPlayerFlagNoControl : 0;
        EXPECT_EQ(RunGameFrame(), 0) << c.what;
        EXPECT_EQ(PlayInterruptCode, c.ends ? InterruptFinished : 0) << c.what;
    }
    StageLogicFrames = 0;
    DemoBufferExhausted = 0;
    // Nothing ends a demo that is running undisturbed.
    PlayInterruptCode = 0;
    for (PadState& pad : PadStates) pad = PadState{};
    PlayerObjectWorks[0]->flags = 0;
    RunGameFrame();
    EXPECT_EQ(PlayInterruptCode, 0);
}

TEST_F(StageSessionTest, LoadersSetKindAndCharacterBytes) {
    struct Case {
        PlayerLoader load;
        uint8_t id;
    };
    const Case cases[] = {{LoadVantu, 0},  {LoadKazrel, 1},   {LoadBrakkon, 4},        {LoadVelisse, 5},
                          {LoadFerrin, 2}, {LoadGrimbolt, 3}, {LoadWalkerGrimbolt, 7}, {LoadWalkerFerrin, 6}};
    for (const Case& c : cases) {
        Task* task = c.load(1);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(PlayerTasks[1], task);
        // The common set-up marks every character a pad-driven player (kind 1).
        EXPECT_EQ(task->objectWork->kind, 1);
        EXPECT_EQ(task->objectWork->character, c.id);
        ASSERT_NE(PlayerWorks[1], nullptr);
        EXPECT_EQ(PlayerWorks[1]->characterId, int8_t(c.id));
        EXPECT_EQ(PlayerWorks[1]->kind, int8_t(c.id));
        EXPECT_EQ(PlayerLoaderFor(c.id), c.load);
        FreeTask(task);
        EXPECT_EQ(PlayerTasks[1], nullptr);
        EXPECT_EQ(PlayerObjectWorks[1], nullptr);
    }
    EXPECT_EQ(PlayerLoaderFor(8), nullptr);
    EXPECT_EQ(PlayerLoaderFor(-1), nullptr);
}

TEST_F(StageSessionTest, CharacterFixUpsByStage) {
    struct Case {
        int16_t stage;
        int8_t character;
        int8_t after;
    };
    const Case cases[] = {{19, 3, 7}, {19, 2, 6}, {60, 3, 7}, {70, 2, 6}, {61, 3, 3},
                          {90, 7, 3}, {90, 6, 2}, {19, 0, 0}, {90, 3, 3}};
    for (const Case& c : cases) {
        PlayerCharacter[0] = c.character;
        CreatePlayerCharacters();
        CurrentStage = c.stage;
        LoadStageMode();
        EXPECT_EQ(PlayerCharacter[0], c.after) << c.stage << "/" << int(c.character);
        ASSERT_NE(PlayerObjectWorks[0], nullptr);
        EXPECT_EQ(PlayerObjectWorks[0]->character, c.after) << c.stage << "/" << int(c.character);
        UnloadStageMode();
        FreeAllTasks();
    }
    // The front end's override wins once and is then reset.
    PendingCharacterEnabled = 1;
    PendingCharacterChoice = 5;
    PlayerCharacter[0] = 3;
    CreatePlayerCharacters();
    CurrentStage = 19;
    LoadStageMode();
    EXPECT_EQ(PlayerCharacter[0], 5);
    EXPECT_EQ(PendingCharacterChoice, -2);
    UnloadStageMode();
}

TEST_F(StageSessionTest, StagesZeroAndOneLoadTheGarden) {
    for (int16_t stage : {int16_t(0), int16_t(1)}) {
        CurrentStage = stage;
        LoadStageMode();
        EXPECT_EQ(CurrentStage, 90);
        EXPECT_EQ(RetryCount, 0);
        UnloadStageMode();
    }
}

TEST_F(StageSessionTest, MissingModeFileGoesBackToTheTitle) {
    tree_.Remove("resource/gd_PC/stg19D.REL");
    CurrentStage = 19;
    PrepareGameSequence();
    // A mode selected earlier must not be run in its place.
    SetCurrentMode(&g_testStage);
    EXPECT_EQ(GameSequenceStep(), -2);
    EXPECT_EQ(SequenceState, 0);
    EXPECT_FALSE(StageModeLoaded());
    EXPECT_EQ(g_inits, 0);
    EXPECT_EQ(g_execs, 0);
    // The same through the load-and-start state.
    SequenceState = 3;
    EXPECT_EQ(GameSequenceStep(), -2);
    EXPECT_EQ(g_inits, 0);
    EXPECT_EQ(StageModeTask, nullptr);
}

TEST_F(StageSessionTest, ASecondSessionReplacesThePlayersAndTheIconRow) {
    CurrentStage = 19;
    PrepareGameSequence();
    PrepareGameSequence();
    EXPECT_EQ(CountTasks(1, "VantuTheSprinter"), 1);
    EXPECT_EQ(CountTasks(1, "Extra_Exec"), 1);
    // The icon row's work is its 52-byte record in the user slot.
    Task* first = TaskLevelHeads[1];
    Task* t = first;
    Task* extra = nullptr;
    do {
        if (t->name != nullptr && std::strcmp(t->name, "Extra_Exec") == 0) extra = t;
        t = t->next;
    } while (t != first);
    ASSERT_NE(extra, nullptr);
    ASSERT_NE(extra->userWork, nullptr);
    EXPECT_TRUE(IsLiveGameBlock(reinterpret_cast<const uint8_t*>(extra->userWork) - 4));  // behind its tag
}

TEST_F(StageSessionTest, KartStagesSetTheKartFlagInsteadOfPlayers) {
    CurrentStage = 70;
    PrepareGameSequence();
    EXPECT_EQ(KartModeFlag, 1);
    EXPECT_EQ(PlayerTasks[0], nullptr);
    CurrentStage = 19;
    PrepareGameSequence();
    EXPECT_EQ(KartModeFlag, 0);
    EXPECT_NE(PlayerTasks[0], nullptr);
}

}  // namespace
