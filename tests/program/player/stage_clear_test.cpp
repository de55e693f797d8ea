// Stage clear, the result pose, start positions and restart points.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/app_shell.h"
#include "port/qtx_datadll.h"
#include "src/camera/camera.h"
#include "src/frontend/card.h"
#include "src/frontend/result_screen.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/frontend/save_data.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/player/stage_clear.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "support/resource_tree.h"
#include "tools/fixture/stage_data_writer.h"

namespace {

using testtree::ResourceTree;

class StageClearTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        ResetSequenceState();
        ResetSaveDataState();
        ResetCardState();
        ResetStageClearState();
        InitSound();
        ResetSoundCallRecord();
        InitSaveData();
        GameMainState = MainStatePlay;
        TwoPlayerMode = 0;
        MissionNumber = 0;
        StoryNumber = 0;
        KeepCountersOnRestart = 0;
        CurrentStage = 13;
        PlayInterruptCode = 0;
        ActiveSaveSlot = -1;
        LiveCounters.rings[0] = LiveCounters.rings[1] = 0;
        std::memset(players, 0, sizeof players);
        PlayerObjectWorks[0] = &players[0];
        PlayerObjectWorks[1] = nullptr;
    }
    void TearDown() override {
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
        FreeAllTasks();
        ExitSound();
        ResetSequenceState();
        ResetSaveDataState();
        ResetCardState();
        ReleaseDataModule();
        SweepDeferredFree(1);
    }
    ObjectWork players[2];
};

TEST_F(StageClearTest, ASecondClearInTheSameStageDoesNothing) {
    StageClear(0);
    EXPECT_EQ(StageEnded, 1);
    EXPECT_EQ(ResultPoseActive, 1);  // the result screen started the pose
    EXPECT_NE(players[0].flags & kPlayerFlagNoControl, 0);
    const int voices = SoundCallCount("PlayVoice");
    const uint8_t grade = StageRecordOf(13)[0];
    EXPECT_EQ(grade, 1);
    StageClear(0);
    EXPECT_EQ(SoundCallCount("PlayVoice"), voices);
    // The stand-in result screen ends play with code 1 after its frames.
    for (int i = 0; i < kResultScreenFrames - 1; ++i) ExecAllTaskLevels();
    EXPECT_EQ(PlayInterruptCode, 0);
    ExecAllTaskLevels();
    EXPECT_EQ(PlayInterruptCode, 1);
}

TEST_F(StageClearTest, OneHundredRingsClearMissionOneAtOnce) {
    MissionNumber = 1;
    LiveCounters.rings[0] = 99;
    CheckRingMission();
    EXPECT_EQ(StageEnded, 0);
    LiveCounters.rings[0] = 100;
    CheckRingMission();
    EXPECT_EQ(StageEnded, 1);
    EXPECT_EQ(StageRecordOf(13)[1], 1);  // mission 1's grade
}

TEST_F(StageClearTest, FinalChainSectionsShowTheResultOnlyWithOneHundredRings) {
    struct Case {
        int16_t stage;
        int32_t rings;
        bool result;
    };
    const Case cases[] = {{35, 99, false}, {38, 99, false}, {35, 100, true}, {37, 150, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage * 1000 + c.rings);
        SetUp();
        CurrentStage = c.stage;
        MissionNumber = 1;
        LiveCounters.rings[0] = c.rings;
        StageClear(0);
        EXPECT_EQ(StageEnded, 1);
        EXPECT_EQ(ResultPoseActive, c.result ? 1 : 0);
        EXPECT_EQ(PlayInterruptCode, c.result ? 0 : 1);
        EXPECT_EQ(StageRecordOf(34)[1], c.result ? 1 : 0);
    }
}

TEST_F(StageClearTest, TwoPlayerWinsCountRoundsAndMatches) {
    TwoPlayerMode = 1;
    PlayerObjectWorks[1] = &players[1];
    players[1].character = 4;
    StageClear(1);
    EXPECT_EQ(RoundWins[1], 1);
    EXPECT_EQ(WinnerCharacter, 4);
    EXPECT_EQ(MatchWins[1], 0);
    StageEnded = 0;
    ResultPoseActive = 0;
    StageClear(1);
    EXPECT_EQ(RoundWins[1], 2);
    EXPECT_EQ(MatchWins[1], 1);
    EXPECT_EQ(MatchWins[0], 0);
}

TEST_F(StageClearTest, ALowerCheckpointKeepsTheHigherOne) {
    const VxVector a{1, 2, 3}, b{4, 5, 6}, c{7, 8, 9};
    const VxAngle3 angles{0, 0x1000, 0};
    SetRestartPoint(&a, &angles, 0, 3);
    SetRestartPoint(&b, &angles, 0, 2);
    EXPECT_EQ(RestartPoints[0].checkpoint, 3);
    EXPECT_EQ(RestartPoints[0].position[0], 1.0f);
    SetRestartPoint(&c, &angles, 0, 3);  // an equal number overwrites
    EXPECT_EQ(RestartPoints[0].position[0], 7.0f);
    // A point of another stage is dropped when the player is placed.
    CurrentStage = 14;
    PlacePlayerAtStart(0);
    EXPECT_EQ(RestartPoints[0].checkpoint, -1);
    EXPECT_EQ(players[0].pos.x, 0.0f);
}

TEST_F(StageClearTest, APlayerRestartsAtItsCheckpoint) {
    const VxVector at{100, 20, -300};
    const VxAngle3 angles{0, 0x2000, 0};
    LiveCounters.minutes = 1;
    LiveCounters.seconds = 15;
    SetRestartPoint(&at, &angles, 0, 1);
    LiveCounters.minutes = 3;
    LiveCounters.rings[0] = 40;
    PlacePlayersForStage();  // keeps the checkpoint of this stage
    EXPECT_EQ(players[0].pos.x, 100.0f);
    EXPECT_EQ(players[0].pos.z, -300.0f);
    EXPECT_EQ(players[0].ang.y, 0x2000);
    EXPECT_EQ(LiveCounters.minutes, 1);
    EXPECT_EQ(LiveCounters.seconds, 15);
    EXPECT_EQ(LiveCounters.rings[0], 0);
    VxVector last{};
    ASSERT_TRUE(GetPlayerHistoryPosition(0, 0, &last));
    EXPECT_EQ(last.y, 20.0f);
}

// Placing a player at the start resets the stage timer and the rings; the
// keep-counters form places it the same way and leaves both as they were, and
// the switch is back as it was afterwards.
TEST_F(StageClearTest, PlacingAtTheStartKeepingCountersLeavesTimerAndRings) {
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        LiveCounters.minutes = 2;
        LiveCounters.seconds = 30;
        LiveCounters.rings[0] = 57;
        players[0].pos = {5.0f, 6.0f, 7.0f};
        players[0].ang.y = 0x1234;
        if (keep) {
            PlacePlayerAtStartKeepCounters(0);
        } else {
            PlacePlayerAtStart(0);
        }
        // Stage 13 without stage data: the origin, facing yaw 0, either way.
        EXPECT_EQ(players[0].pos.x, 0.0f);
        EXPECT_EQ(players[0].pos.z, 0.0f);
        EXPECT_EQ(players[0].ang.y, 0);
        EXPECT_EQ(LiveCounters.minutes, keep ? 2 : 0);
        EXPECT_EQ(LiveCounters.seconds, keep ? 30 : 0);
        EXPECT_EQ(LiveCounters.rings[0], keep ? 57 : 0);
        EXPECT_EQ(KeepCountersOnRestart, 0);
    }
    // A checkpoint of this stage: its position, and its timer kept too.
    const VxVector at{100, 20, -300};
    const VxAngle3 angles{0, 0x2000, 0};
    LiveCounters.minutes = 1;
    SetRestartPoint(&at, &angles, 0, 1);
    LiveCounters.minutes = 4;
    LiveCounters.rings[0] = 12;
    PlacePlayerAtStartKeepCounters(0);
    EXPECT_EQ(players[0].pos.x, 100.0f);
    EXPECT_EQ(players[0].ang.y, 0x2000);
    EXPECT_EQ(LiveCounters.minutes, 4);
    EXPECT_EQ(LiveCounters.rings[0], 12);
    EXPECT_EQ(KeepCountersOnRestart, 0);
}

TEST_F(StageClearTest, StartPositionsComeFromTheStageDataOrTheOrigin) {
    ResourceTree tree;
    fixture::PeDataModuleBuilder module;
    fixture::WriteSampleStageData(module);
    tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", module.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    struct Case {
        int16_t stage;
        uint8_t twoPlayer;
        int32_t player;
        float x;
        int32_t yaw;
    };
    const Case cases[] = {
        {3, 0, 0, 1.61f, 0x4000}, {3, 1, 0, 15.0f, 0x4000}, {3, 1, 1, -15.0f, 0x4000}, {6, 0, 0, 0.0f, 0}};
    PlayerObjectWorks[1] = &players[1];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage * 10 + c.player);
        CurrentStage = c.stage;
        TwoPlayerMode = c.twoPlayer;
        VxVector position{9, 9, 9};
        int32_t yaw = 9;
        EXPECT_EQ(GetStageStartPosition(c.player, &position, &yaw), 1);
        EXPECT_EQ(position.x, c.x);
        EXPECT_EQ(position.y, c.stage == 3 ? 40.0f : 0.0f);
        EXPECT_EQ(yaw, c.yaw);
    }
    PlayerObjectWorks[1] = nullptr;
    VxVector position;
    int32_t yaw;
    EXPECT_EQ(GetStageStartPosition(1, &position, &yaw), 0);
}

TEST_F(StageClearTest, TheWinnerSpeaksItsLine) {
    struct Case {
        uint8_t twoPlayer;
        uint8_t character;
        int16_t stage;
        int8_t voiceLanguage;
        int32_t voice;
    };
    const Case cases[] = {
        {0, 0, 19, 1, 1606}, {1, 7, 3, 0, 1642}, {1, 7, 3, 1, 1644}, {0, 5, 33, 1, 1345}, {0, 0, 3, 1, 1593}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voice);
        SetUp();
        TwoPlayerMode = c.twoPlayer;
        CurrentStage = c.stage;
        VoiceLanguage = c.voiceLanguage;
        players[0].character = c.character;
        if (c.twoPlayer) {
            PlayerObjectWorks[1] = &players[1];
            RoundWins[0] = 1;  // the first win
        }
        StartResultPose(0, 0);
        EXPECT_EQ(LastVoiceRequested(), c.voice);
        EXPECT_EQ(players[0].action, kPlayerActionScriptedPose);
        if (c.twoPlayer) EXPECT_EQ(players[1].action, kPlayerActionLosingPose);
    }
    VoiceLanguage = 1;
}

TEST_F(StageClearTest, RestoringTakesTheStoredGravityExceptInsideStageTwentyTwosBox) {
    struct Case {
        int16_t stage;
        VxVector at;
        int32_t angleX, kind;
    };
    // Stored: x angle 0x2000, kind 1. The box on stage 22 is open:
    // -10685 < x < -10674, -1021 < y < -1005, -2915 < z < -2896.
    const Case cases[] = {{22, {-10680, -1010, -2900}, 0, 3},
                          {22, {-10685, -1010, -2900}, 0x2000, 1},  // on the edge: outside
                          {21, {-10680, -1010, -2900}, 0x2000, 1},
                          {22, {0, 0, 0}, 0x2000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage * 100000 + static_cast<int>(c.at.x));
        CurrentStage = c.stage;
        ResetGravity();
        SetGravityAngles(0x2000, 0);
        Gravity.axisCode = 1;
        const VxAngle3 angles{0, 0, 0};
        SetRestartPoint(&c.at, &angles, 0, 1);
        ResetGravity();
        VxVector position;
        VxAngle3 restored;
        RestoreFromRestartPoint(&restored, 0, &position);
        EXPECT_EQ(Gravity.angleX, c.angleX);
        EXPECT_EQ(Gravity.axisCode, c.kind);
    }
    ResetGravity();
}

}  // namespace
