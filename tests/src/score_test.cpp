// The stage counters: rings, lives, score, the versus specials and the stage's
// logic-frame counter.
#include "src/score.h"

#include <gtest/gtest.h>

#include "src/game_flow.h"
#include "src/player.h"
#include "src/sound.h"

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
