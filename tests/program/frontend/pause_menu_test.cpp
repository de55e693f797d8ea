// The pause menu: its items, cursor, confirm boxes and where each answer leads.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/pad.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/frontend/message_window.h"
#include "src/frontend/pause_menu.h"
#include "src/player/player_input.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"

namespace {

using namespace pad_bits;

class PauseMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        ResetSequenceState();
        ResetPlayerInput();
        InitSound();
        ResetSoundCallRecord();
        LinkPadStates();
        for (int i = 0; i < kPadPorts; ++i) PadStates[i].support = i < 2 ? kSupportMask : 0;
        ReleaseAll();
        TwoPlayerMode = 0;
        SecondPadSharesMenus = 0;
        CurrentStage = 5;
        LiveCounters.lives[0] = LiveCounters.lives[1] = 3;
        PortInPlayFlag = 1;
        UpdateMenuInput();
    }
    void TearDown() override {
        std::memset(PadStates, 0, sizeof PadStates);
        ResetPlayerInput();
        ExitSound();
        ResetSequenceState();
        CurrentStage = 0;
    }
    void ReleaseAll() {
        for (int i = 0; i < kPadPorts; ++i) PadStates[i].held = PadStates[i].pressed = 0;
    }
    // One pause frame with `bits` newly pressed on `pad` (held for that frame).
    void Press(uint32_t bits, int pad = 0) {
        PadStates[pad].held = PadStates[pad].pressed = bits;
        PauseMenuStep();
        ReleaseAll();
        PauseMenuStep();  // released again
    }
    void Open() {
        OpenPauseMenu(0);
        ASSERT_EQ(SequenceState, 17);
    }
};

TEST_F(PauseMenuTest, TheItemCountFollowsLivesAndTheGarden) {
    struct Case {
        int16_t stage;
        int32_t lives0, lives1;
        uint8_t twoPlayers;
        uint8_t count;
    } const cases[] = {
        {5, 3, 3, 0, 6}, {5, 0, 3, 0, 5}, {90, 3, 3, 0, 5}, {5, 3, 0, 1, 5}, {5, 3, 0, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage * 100 + c.lives0 * 10 + c.lives1);
        CurrentStage = c.stage;
        LiveCounters.lives[0] = c.lives0;
        LiveCounters.lives[1] = c.lives1;
        TwoPlayerMode = c.twoPlayers;
        Open();
        EXPECT_EQ(PauseItemCount, c.count);
        EXPECT_STREQ(PauseItemText(1), c.count == 6 ? "RESTART" : "LEADERBOARDS");
    }
}

TEST_F(PauseMenuTest, TheCursorWrapsFromResumeGameUpToExitGame) {
    Open();
    Press(kUp);
    EXPECT_EQ(PauseCursor, 5);
    EXPECT_STREQ(PauseItemText(PauseCursor), "EXIT GAME");
    Press(kDown);
    EXPECT_EQ(PauseCursor, 0);
    EXPECT_EQ(SoundCallCount("PlaySoundEffect"), 3);  // open, up, down
}

TEST_F(PauseMenuTest, ADirectionHeldAtThePauseMovesNothingUntilReleasedOr240Frames) {
    PadStates[0].held = kDown;
    UpdateMenuInput();
    Open();
    for (int frame = 0; frame < 240; ++frame) {
        PadStates[0].pressed = frame == 0 ? kDown : 0;
        PauseMenuStep();
    }
    EXPECT_EQ(PauseCursor, 0);
    for (int frame = 0; frame < 40; ++frame) PauseMenuStep();  // the held key repeats
    EXPECT_NE(PauseCursor, 0);

    ReleaseAll();
    UpdateMenuInput();
    PadStates[0].held = kDown;
    UpdateMenuInput();
    Open();
    PauseMenuStep();
    ReleaseAll();
    PauseMenuStep();
    EXPECT_EQ(PauseCursor, 0);
    Press(kDown);
    EXPECT_EQ(PauseCursor, 1);
}

TEST_F(PauseMenuTest, HoldingXAndYHidesThePanel) {
    Open();
    PadStates[0].held = kX | kY;
    PauseMenuStep();
    EXPECT_EQ(PauseMenuHidden, -1);
    PadStates[0].held = kX;
    PauseMenuStep();
    EXPECT_EQ(PauseMenuHidden, 0);
}

TEST_F(PauseMenuTest, OnlyPadZeroMovesTheCursorForOnePlayerWithoutASharedPad) {
    Open();
    Press(kDown, 1);
    EXPECT_EQ(PauseCursor, 0);
    Press(kDown, 0);
    EXPECT_EQ(PauseCursor, 1);
    SecondPadSharesMenus = 1;
    Press(kDown, 1);
    EXPECT_EQ(PauseCursor, 2);
}

TEST_F(PauseMenuTest, StartResumesPlay) {
    Open();
    Press(kDown);
    PadStates[0].held = PadStates[0].pressed = kStart;
    PauseMenuStep();
    EXPECT_EQ(SequenceState, 16);
    EXPECT_EQ(PauseOwner, 0);
    EXPECT_EQ(SoundCallCount("ResumeGameSound"), 1);
    EXPECT_EQ(PortInPlayFlag, 1);
}

TEST_F(PauseMenuTest, ARestartAnsweredYesGoesWhereTheStageSays) {
    struct Case {
        int16_t stage;
        int16_t state;
        int16_t nextStage;  // -1: unchanged
    } const cases[] = {{35, 11, 36}, {16, 13, -1}, {5, 13, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        CurrentStage = c.stage;
        NextStage = 77;
        FinalChainActive = 1;
        Open();
        Press(kDown);
        Press(kA);
        ASSERT_EQ(RestartConfirmOpen, 1);
        EXPECT_EQ(SequenceState, 17);
        Press(kLeft);
        Press(kA);
        EXPECT_EQ(SequenceState, c.state);
        EXPECT_EQ(NextStage, c.nextStage < 0 ? 77 : c.nextStage);
        if (c.nextStage == 36) EXPECT_EQ(FinalChainActive, 0);
    }
}

TEST_F(PauseMenuTest, BOrNoClosesTheBoxAndQuitYesLeavesTheGame) {
    Open();
    Press(kUp);
    Press(kA);
    ASSERT_EQ(QuitConfirmOpen, 1);
    Press(kB);
    EXPECT_EQ(QuitConfirmOpen, 0);
    EXPECT_EQ(SequenceState, 17);
    Press(kA);
    Press(kA);  // answer no
    EXPECT_EQ(QuitConfirmOpen, 0);
    EXPECT_EQ(SequenceState, 17);
    Press(kA);
    Press(kLeft);
    Press(kA);
    EXPECT_EQ(SequenceState, 21);
    EXPECT_EQ(CurrentStage, 0);
    EXPECT_EQ(NextStage, 0);
    EXPECT_EQ(PreviousStage, 5);
    EXPECT_EQ(SoundCallCount("StopBgm"), 1);
}

TEST_F(PauseMenuTest, TheHelpLevelsItemsOpenTheirScreens) {
    const int16_t states[4] = {45, 42, 35, 39};
    for (int item = 0; item < 4; ++item) {
        SCOPED_TRACE(item);
        Open();
        Press(kUp);
        Press(kUp);  // HELP & OPTIONS
        Press(kA);
        ASSERT_EQ(PauseMenuLevel, 2);
        EXPECT_EQ(PauseItemCount, 4);
        for (int i = 0; i < item; ++i) Press(kDown);
        Press(kA);
        EXPECT_EQ(SequenceState, states[item]);
    }
    Open();
    Press(kUp);
    Press(kUp);
    Press(kA);
    Press(kB);
    EXPECT_EQ(PauseMenuLevel, 1);
    EXPECT_EQ(PauseItemCount, 6);
}

// The offline platform client has no leaderboard service: LEADERBOARDS and
// ACHIEVEMENTS show the service's error message in a window and the pause stays.
TEST_F(PauseMenuTest, LeaderboardsAndAchievementsShowTheServicesErrorOffline) {
    StartMessageSystem();
    struct Case {
        int32_t lives;
        int downs;  // to the item
    } const cases[] = {{3, 2}, {3, 3}, {0, 1}, {0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lives * 10 + c.downs);
        CloseAllMessageWindows();
        LiveCounters.lives[0] = c.lives;
        Open();
        for (int i = 0; i < c.downs; ++i) Press(kDown);
        EXPECT_EQ(OpenMessageWindowCount(), 0);
        Press(kA);
        EXPECT_EQ(SequenceState, 17);
        EXPECT_EQ(PauseMenuLevel, 1);
        EXPECT_EQ(OpenMessageWindowCount(), 1);
    }
    StopMessageSystem();
    LiveCounters.lives[0] = 3;
}

}  // namespace
