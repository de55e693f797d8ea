// The stage counters: rings, lives, score, the versus specials and the stage's
// logic-frame counter.
#include "src/player/score.h"

#include <gtest/gtest.h>

#include "src/kernel/game_flow.h"
#include "src/player/player.h"
#include "src/frontend/hud.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"

namespace {

class Counters : public ::testing::Test {
protected:
    void SetUp() override {
        CurrentStage = 3;
        TwoPlayerMode = 0;
        SoundPauseFlag = 0;
        PlayerWorks[0] = nullptr;
        ResetStageCounters();
        StageLogicFrames = 0;
        ResetSoundCallRecord();
    }
    void TearDown() override {
        TwoPlayerMode = 0;
        PlayerWorks[0] = nullptr;
        CurrentStage = 0;
    }
};

TEST_F(Counters, TheRingsStartAt50OnlyInTheFinalBossFight) {
    for (int16_t stage : {3, 65, 66, 67}) {
        CurrentStage = stage;
        LiveCounters.rings[0] = LiveCounters.rings[1] = 7;
        ResetRings();
        const int32_t want = stage == 66 ? 50 : 0;
        EXPECT_EQ(LiveCounters.rings[0], want) << stage;
        EXPECT_EQ(LiveCounters.rings[1], want) << stage;
        EXPECT_EQ(HudCounters.rings[0], want) << stage;
        EXPECT_EQ(HudCounters.rings[1], want) << stage;
    }
}

TEST_F(Counters, RingsClampAndGiveALifePerNewHundredInOnePlayerPlay) {
    struct Case {
        int32_t start, add, rings, livesGained;
    } const cases[] = {
        {0, 150, 150, 1}, {99, 1, 100, 1},    {0, 99, 99, 0},    {950, 200, 999, 0},
        {10, -30, 0, 0},  {250, 400, 650, 4}, {199, -5, 194, 0},
    };
    for (const Case& c : cases) {
        ResetStageCounters();
        LiveCounters.rings[0] = c.start;
        AddRings(0, c.add);
        EXPECT_EQ(LiveCounters.rings[0], c.rings) << c.start << " + " << c.add;
        EXPECT_EQ(HudCounters.rings[0], c.rings);
        EXPECT_EQ(LiveCounters.lives[0], 4 + c.livesGained) << c.start << " + " << c.add;
    }
}

TEST_F(Counters, VersusRingMarksReadyTheSpecialsWithAHoldOff) {
    TwoPlayerMode = 1;
    struct Case {
        int32_t start, add;
        uint8_t ready[3];
        uint8_t holdOff;
    } const cases[] = {
        {0, 9, {0, 0, 0}, 0},   {9, 1, {1, 0, 0}, 60},   {15, 6, {0, 1, 0}, 60},
        {0, 35, {1, 1, 1}, 60}, {25, -10, {0, 0, 0}, 0}, {30, 5, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        ResetStageCounters();
        LiveCounters.rings[1] = c.start;
        AddRings(1, c.add);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(SpecialReady[1][k], c.ready[k]) << c.start << " + " << c.add << " level " << k + 1;
        EXPECT_EQ(SpecialCooldown[1], c.holdOff);
        EXPECT_EQ(SpecialReady[0][0], 0);
        EXPECT_EQ(LiveCounters.lives[1], 4);  // no lives in versus
    }
    // The hold-off counts down once per logic step.
    ResetStageCounters();
    AddRings(0, 10);
    for (int i = 0; i < 59; ++i) ScoreStep();
    EXPECT_EQ(SpecialCooldown[0], 1);
    ScoreStep();
    ScoreStep();
    EXPECT_EQ(SpecialCooldown[0], 0);
}

TEST_F(Counters, LivesStopAt99AndPlayTheLifeSoundOnlyWhenAdding) {
    struct Case {
        int32_t start, add, lives, sounds;
    } const cases[] = {{4, 1, 5, 1}, {98, 5, 99, 1}, {4, 0, 4, 0}, {4, -2, 2, 0}, {1, -3, 0, 0}};
    for (const Case& c : cases) {
        LiveCounters.lives[0] = c.start;
        ResetSoundCallRecord();
        AddLives(0, c.add);
        EXPECT_EQ(LiveCounters.lives[0], c.lives) << c.start << " + " << c.add;
        EXPECT_EQ(HudCounters.lives[0], c.lives);
        EXPECT_EQ(SoundCallCount("PlaySoundEffect"), c.sounds) << c.start << " + " << c.add;
    }
}

TEST_F(Counters, ScoreCapsAndDoublesWhilePlayerZeroIsInvincible) {
    AddScore(1000);
    EXPECT_EQ(LiveCounters.score, 1000);
    PlayerWork p{};
    PlayerWorks[0] = &p;
    p.status = 0x7FFF;  // every bit but the top one
    AddScore(100);
    EXPECT_EQ(LiveCounters.score, 1100);
    p.status = 0x8000;
    AddScore(100);
    EXPECT_EQ(LiveCounters.score, 1300);
    EXPECT_EQ(HudCounters.score, 1300);
    LiveCounters.score = 99999000;
    AddScore(800);  // doubled: 1,600 would pass the cap
    EXPECT_EQ(LiveCounters.score, 99999999);
}

TEST_F(Counters, StageFrameCounterRisesPerStepUnlessFrozen) {
    ScoreStep();
    ScoreStep();
    EXPECT_EQ(StageLogicFrames, 2u);
    LiveCounters.freeze = 1;
    ScoreStep();
    EXPECT_EQ(StageLogicFrames, 2u);
    LiveCounters.freeze = 0;
    ScoreStep();
    EXPECT_EQ(StageLogicFrames, 3u);
}

}  // namespace

// The final chain: a fresh chain zeroes the live rings, score and time and the
// saved copies; a later chain stage starts from the saved copies, its timer
// running on from the saved time (lives are no chain counter).
TEST_F(Counters, ChainCountersRestoreTheSavedCopiesAndAFreshChainStartsAtZero) {
    LiveCounters.rings[0] = 37;
    LiveCounters.score = 4200;
    LiveCounters.lives[0] = 6;
    SetStageTime(3, 14, 15);
    SaveChainCounters();
    LiveCounters.rings[0] = 5;
    LiveCounters.score = 9;
    SetStageTime(0, 1, 2);
    RestoreChainCounters();
    EXPECT_EQ(LiveCounters.rings[0], 37);
    EXPECT_EQ(HudCounters.rings[0], 37);
    EXPECT_EQ(LiveCounters.score, 4200);
    EXPECT_EQ(HudCounters.score, 4200);
    EXPECT_EQ(HudCounters.minutes, 3);
    EXPECT_EQ(HudCounters.seconds, 14);
    EXPECT_EQ(HudCounters.frames, 15);
    // The stage-state reset of the next stage takes the time from there.
    SetStageTime(0, 0, 0);
    ResetStageTimer();
    EXPECT_EQ(LiveCounters.minutes, 3);
    EXPECT_EQ(LiveCounters.seconds, 14);
    EXPECT_EQ(LiveCounters.frames, 15);

    ChainValues[0] = ChainValues[1] = 8;
    ResetChainCounters();
    ClearChainCounters();
    EXPECT_EQ(LiveCounters.rings[0], 0);
    EXPECT_EQ(LiveCounters.score, 0);
    EXPECT_EQ(HudCounters.score, 0);
    EXPECT_EQ(LiveCounters.minutes + LiveCounters.seconds + LiveCounters.frames, 0);
    EXPECT_EQ(LiveCounters.lives[0], 6);
    EXPECT_EQ(ChainValues[0] + ChainValues[1], 0);
    RestoreChainCounters();
    EXPECT_EQ(LiveCounters.score, 0);
    SetStageTime(1, 2, 3);
    ResetStageTimer();
    EXPECT_EQ(LiveCounters.minutes + LiveCounters.seconds + LiveCounters.frames, 0);
}

// Mission 3 counts 10'00"00 down with the running clock and ends the play as
// a miss at 0; the other missions have no countdown.
TEST_F(Counters, MissionThreeCountsTenMinutesDownToAMiss) {
    const uint8_t savedMission = MissionNumber;
    const uint8_t savedClock = HudClockFlag;
    PlayInterruptCode = 0;
    StageEnded = 0;
    HudClockFlag = 1;
    StageClockStopped = 0;
    MissionNumber = 1;
    SetUpStageTimers();
    EXPECT_EQ(MissionCountdownActive, 0);
    ScoreStep();
    EXPECT_EQ(PlayInterruptCode, 0);

    MissionNumber = 3;
    SetUpStageTimers();
    ASSERT_EQ(MissionCountdownActive, 1);
    EXPECT_EQ(MissionCountdown[0], 10);
    EXPECT_EQ(MissionCountdown[1], 0);
    EXPECT_EQ(MissionCountdown[2], 0);
    ScoreStep();  // 9'59"59
    EXPECT_EQ(MissionCountdown[0], 9);
    EXPECT_EQ(MissionCountdown[1], 59);
    EXPECT_EQ(MissionCountdown[2], 59);
    // A stopped clock holds the countdown.
    StageClockStopped = 1;
    ScoreStep();
    EXPECT_EQ(MissionCountdown[2], 59);
    StageClockStopped = 0;
    const int steps = 10 * 60 * 60 - 1;  // the rest of ten minutes
    for (int i = 1; i < steps; ++i) ScoreStep();
    EXPECT_EQ(PlayInterruptCode, 0);
    EXPECT_EQ(MissionCountdown[2], 1);
    ScoreStep();
    EXPECT_EQ(MissionCountdown[0] + MissionCountdown[1] + MissionCountdown[2], 0);
    EXPECT_EQ(PlayInterruptCode, 2);
    PlayInterruptCode = 0;
    ScoreStep();  // stays at 0, raises nothing again
    EXPECT_EQ(PlayInterruptCode, 0);
    MissionNumber = savedMission;
    HudClockFlag = savedClock;
    MissionCountdownActive = 0;
}

TEST_F(Counters, DestroyedEnemiesScoreAndChainWithinOneJump) {
    const uint8_t savedMission = MissionNumber;
    ObjectWork work{};
    PlayerObjectWorks[0] = &work;
    struct Case {
        const char* what;
        uint8_t twoPlayers, mission, action;
        int32_t chain;
    } const cases[] = {
        {"jump", 0, 0, 6, 2},
        {"spin action 65, mission 1", 0, 1, 65, 2},
        {"action 65, mission 2", 0, 2, 65, 0},
        {"running", 0, 0, 1, 0},
        {"versus jump", 1, 0, 6, 0},
        {"action 69, mission 0", 0, 0, 69, 2},
    };
    for (const Case& c : cases) {
        ResetStageCounters();
        TwoPlayerMode = c.twoPlayers;
        MissionNumber = c.mission;
        work.action = c.action;
        CountDestructedEnemy(100);
        CountDestructedEnemy(200);
        EXPECT_EQ(LiveCounters.score, 300) << c.what;
        EXPECT_EQ(HudCounters.score, 300) << c.what;
        EXPECT_EQ(EnemyChainCount, c.chain) << c.what;
    }
    // Leaving the jump ends the chain at the next step; a new jump starts at 1.
    TwoPlayerMode = 0;
    MissionNumber = 0;
    work.action = 6;
    ScoreStep();
    EXPECT_EQ(EnemyChainCount, 2);
    work.action = 1;
    ScoreStep();
    EXPECT_EQ(EnemyChainCount, 0);
    work.action = 6;
    CountDestructedEnemy(100);
    EXPECT_EQ(EnemyChainCount, 1);
    PlayerObjectWorks[0] = nullptr;
    MissionNumber = savedMission;
}

TEST_F(Counters, ScatteredRingsCountWithTheirHudCopyAndHandicapIsLevelZero) {
    AddScatteredRing();
    AddScatteredRing();
    EXPECT_EQ(ScatteredRingCount, 2);
    EXPECT_EQ(HudScatteredRingCount, 2);
    ResetStageCounters();
    EXPECT_EQ(ScatteredRingCount, 0);
    EXPECT_EQ(HudScatteredRingCount, 0);
    for (int32_t player : {0, 1, -1, 2}) EXPECT_EQ(GetVersusHandicapLevel(player), 0) << player;
}
