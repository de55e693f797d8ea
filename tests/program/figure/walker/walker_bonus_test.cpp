// The walker's lock bonus: one destroyed locked target scores 100, shown 61
// frames after the last marker is gone, with the walker's voice; eleven
// counted targets score at most 2,000; being hit while the shots fly cancels
// it; targets that all vanish score nothing.
#include "src/figure/walker/walker_bonus.h"

#include <gtest/gtest.h>

#include "support/walker_gun_scene.h"

namespace {

using namespace walkertest;

class WalkerBonusTest : public WalkerGunScene {
protected:
    // Locks every target in reach by holding the beam for `frames`, then
    // releases.
    void LockAndRelease(int frames) {
        Step();
        Pad(true, true);
        Step();
        Pad(true);
        Steps(frames);
        Pad(false);
        Step();
    }
    // The frame at which the last homing shot of the walker ends (-1 if none
    // ends within `limit` frames), stepping on until then.
    int RunUntilShotsEnd(int limit) {
        bool seen = false;
        for (int i = 0; i < limit; ++i) {
            Step();
            const bool flying = !ChildrenWith(PlayerTasks[0], WalkerHomingShotExec).empty() ||
                                !ChildrenWith(PlayerTasks[0], WalkerBlastExec).empty() ||
                                !ChildrenWith(PlayerTasks[0], WalkerLockExec).empty();
            if (flying) seen = true;
            if (seen && !flying) return Frame() - 1;
        }
        return -1;
    }
};

TEST_F(WalkerBonusTest, OneDestroyedLockedTargetScoresOneHundredAfterSixtyOneEmptyFrames) {
    MakeWalker(0, kWalkerIdGrimbolt);
    // A robot already going down (destroyed, still on the field) is locked.
    MakeTarget({0, 10, 120}, kEnemyDestroyed);
    LockAndRelease(3);
    ASSERT_EQ(CountLevel(5, WalkerTimeSubtractingTask), 1);
    const int ended = RunUntilShotsEnd(200);
    ASSERT_GE(ended, 0);
    Steps(100);
    const auto scores = Calls("score");
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0].a, 100);
    // The step the shot ended empties the list; 61 empty frames pass before it.
    EXPECT_EQ(scores[0].frame - ended, 62);
    const auto voices = Calls("voice");
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].a, 2);
    EXPECT_EQ(voices[0].b, 0x672);
    EXPECT_EQ(CountLevel(5, WalkerTimeSubtractingTask), 0);
}

TEST_F(WalkerBonusTest, ElevenCountedTargetsScoreAtMostTwoThousand) {
    MakeWalker(0, kWalkerIdFerrin);
    for (int i = 0; i < 11; ++i) MakeTarget({0, 10, 100.0f + 20.0f * static_cast<float>(i)}, kEnemyDestroyed);
    LockAndRelease(11 * 8 + 4);
    ASSERT_GE(RunUntilShotsEnd(600), 0);
    Steps(100);
    const auto scores = Calls("score");
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0].a, 2000);
    const auto voices = Calls("voice");
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].b, 0x677);  // the fox pilot's walker's top voice
}

TEST_F(WalkerBonusTest, BeingHitWhileTheShotsFlyCancelsTheBonus) {
    MakeWalker(0, kWalkerIdGrimbolt);
    for (int i = 0; i < 3; ++i) MakeTarget({0, 10, 250.0f + 30.0f * static_cast<float>(i)}, kEnemyDestroyed);
    LockAndRelease(3 * 8 + 4);
    Steps(10);
    ASSERT_EQ(CountLevel(5, WalkerTimeSubtractingTask), 1);
    PlayerObjectWorks[0]->action = 15;  // hit
    Steps(300);
    EXPECT_TRUE(Calls("score").empty());
    EXPECT_TRUE(Calls("voice").empty());
    EXPECT_EQ(CountLevel(5, WalkerTimeSubtractingTask), 0);
}

TEST_F(WalkerBonusTest, ALockedTargetThatVanishesScoresNothing) {
    // One counted lock starts the bonus at 0; with no kill it stays below 1.
    MakeWalker(0, kWalkerIdGrimbolt);
    Task* a = MakeTarget({0, 10, 300});
    LockAndRelease(4);
    ASSERT_EQ(CountLevel(5, WalkerTimeSubtractingTask), 1);
    FreeTask(a);
    Steps(200);
    EXPECT_TRUE(Calls("score").empty());
    EXPECT_TRUE(Calls("voice").empty());
    EXPECT_EQ(CountLevel(5, WalkerTimeSubtractingTask), 0);
}

TEST_F(WalkerBonusTest, TwoLockedTargetsThatVanishStillScoreTheirStartingBonus) {
    // Two counted locks start at 1: 100 points without a kill.
    MakeWalker(0, kWalkerIdGrimbolt);
    Task* a = MakeTarget({0, 10, 300});
    Task* b = MakeTarget({0, 10, 350});
    LockAndRelease(2 * 8 + 4);
    FreeTask(a);
    FreeTask(b);
    Steps(200);
    const auto scores = Calls("score");
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0].a, 100);
}

TEST(WalkerBonusSeries, StartsAndStepsFollowTheSeries) {
    // Counted markers 0..12 -> starting bonus.
    const int16_t start[] = {-1, 0, 1, 2, 3, 4, 5, 6, 8, 10, 15, 20, 20};
    for (int n = 0; n < 13; ++n) EXPECT_EQ(WalkerStartingBonus(n), start[n]) << n;
    // One step along 0, 1, 2, 3, 4, 5, 6, 8, 10, 15, 20 (and the values between).
    const int16_t from[] = {-1, 0, 5, 6, 7, 8, 9, 10, 11, 15, 20};
    const int16_t to[] = {0, 1, 6, 8, 10, 10, 15, 15, 20, 20, 20};
    for (size_t i = 0; i < sizeof from / sizeof from[0]; ++i) EXPECT_EQ(WalkerBonusStep(from[i]), to[i]) << from[i];
}

}  // namespace
