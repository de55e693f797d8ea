// Power-ups and breath: the barrier swap, the speed-up's doubled words and
// their restore (also with two overlapping speed-ups), the drowning
// countdown's last breath at 719 and the drowning at 720 with its music and
// pause handling, the walkers' health gauge and the iron-break upgrade bits.
// Expected words come from the hero row of the physics table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "src/kernel/game_flow.h"
#include "src/frontend/hud.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_powerup.h"
#include "src/player/playerload.h"
#include "src/figure/vantu/vantu.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"

namespace {

int PlayerPowerupCountTasksNamed(const char* name) {
    int n = 0;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t->name != nullptr && std::string(t->name) == name) ++n;
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return n;
}

class PowerUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        base_ = GameBlocksHeld();
        InitPlayerCommon();
        CurrentStage = 10;
        TwoPlayerMode = 0;
        StageEnded = 0;
        PauseLocked = 0;
        StageClockStopped = 0;
        PlayInterruptCode = 0;
        ASSERT_NE(LoadVantu(0), nullptr);
        work_ = PlayerWorks[0];
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        CurrentStage = 0;
        TwoPlayerMode = 0;
        PauseLocked = 0;
        StageClockStopped = 0;
        PlayInterruptCode = 0;
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), base_);
    }
    void ExpectWords(float scale) {
        const PlayerPhysicsParams& table = PlayerPhysicsTable[work_->kind];
        EXPECT_FLOAT_EQ(work_->physics.freeRunSpeed, table.freeRunSpeed * scale);
        EXPECT_FLOAT_EQ(work_->physics.groundAcceleration, table.groundAcceleration * scale);
        EXPECT_FLOAT_EQ(work_->physics.holdingFriction, table.holdingFriction * scale);
    }
    size_t base_ = 0;
    PlayerWork* work_ = nullptr;
};

TEST_F(PowerUpTest, NormalBarrierReplacesTheThunderBarrier) {
    GivePlayerTBarrier(0);
    EXPECT_EQ(work_->status & kPlayerStatusBarriers, kPlayerStatusTBarrier);
    EXPECT_EQ(PlayerPowerupCountTasksNamed("TBarrier"), 1);
    GivePlayerNBarrier(0);
    EXPECT_EQ(work_->status & kPlayerStatusBarriers, kPlayerStatusNBarrier);
    EXPECT_EQ(PlayerPowerupCountTasksNamed("NBarrier"), 1);
    GivePlayerNBarrier(0);  // held already: nothing at all
    EXPECT_EQ(PlayerPowerupCountTasksNamed("NBarrier"), 1);
    EXPECT_EQ(work_->status & kPlayerStatusBarriers, kPlayerStatusNBarrier);
    ExecTaskLevel(3);  // the thunder barrier's effect ends with its bit: its exec becomes FreeTask
    ExecTaskLevel(3);  // which frees it in the next step
    EXPECT_EQ(PlayerPowerupCountTasksNamed("TBarrier"), 0);
    GivePlayerTBarrier(9);  // above 7: player 0
    EXPECT_EQ(work_->status & kPlayerStatusBarriers, kPlayerStatusTBarrier);
}

TEST_F(PowerUpTest, InvincibilityOnceWhileItLasts) {
    GivePlayerInvincibility(0);
    EXPECT_NE(work_->status & kPlayerStatusInvincible, 0);
    GivePlayerInvincibility(0);
    EXPECT_EQ(PlayerPowerupCountTasksNamed("Muteki"), 1);
}

TEST_F(PowerUpTest, SpeedUpDoublesThreeWordsForSixHundredFrames) {
    StartPlayerSpeedUp(0);
    ExpectWords(1.0f);
    ExecTaskLevel(2);  // set-up run
    ExpectWords(2.0f);
    for (int run = 1; run <= 600; ++run) ExecTaskLevel(2);
    ExpectWords(2.0f);
    EXPECT_EQ(PlayerPowerupCountTasksNamed("PlayerSpeedUp"), 1);
    ExecTaskLevel(2);  // the 601st run after the set-up
    ExpectWords(1.0f);
    EXPECT_EQ(PlayerPowerupCountTasksNamed("PlayerSpeedUp"), 0);
}

TEST_F(PowerUpTest, OverlappingSpeedUpsLeaveTheTableValues) {
    StartPlayerSpeedUp(0);
    ExecTaskLevel(2);
    for (int run = 1; run < 100; ++run) ExecTaskLevel(2);
    StartPlayerSpeedUp(5);  // slot 5 has no player: player 0
    ExecTaskLevel(2);
    ExpectWords(4.0f);
    for (int run = 0; run < 800; ++run) ExecTaskLevel(2);
    EXPECT_EQ(PlayerPowerupCountTasksNamed("PlayerSpeedUp"), 0);
    ExpectWords(1.0f);
}

TEST_F(PowerUpTest, OverlappingSpeedUpsFreedAtStageEndRestore) {
    StartPlayerSpeedUp(0);
    ExecTaskLevel(2);
    StartPlayerSpeedUp(0);
    ExecTaskLevel(2);
    ExpectWords(4.0f);
    FreeObjectTasks();  // the stage's end frees the effects first
    ExpectWords(1.0f);
}

TEST_F(PowerUpTest, SurfacingAtSevenHundredNineteenEndsTheCountdown) {
    for (uint32_t surfaceAt : {719u, 720u}) {
        ASSERT_EQ(PlayerPowerupCountTasksNamed("BreathCounterP"), 0);
        work_->status = 0;
        PauseLocked = 0;
        PlayerObjectWorks[0]->nextAction = 0;
        work_->underwaterCounter = 1140;
        ASSERT_NE(StartBreathCounter(0), nullptr);
        for (uint32_t c = 0; c < surfaceAt; ++c) ExecTaskLevel(0);
        work_->underwaterCounter = 0;  // air in this frame
        ExecTaskLevel(0);
        if (surfaceAt == 719) {
            EXPECT_EQ(PlayerPowerupCountTasksNamed("BreathCounterP"), 0);
            EXPECT_EQ(work_->status & kPlayerStatusMissed, 0);
            EXPECT_EQ(PauseLocked, 0);
        } else {
            EXPECT_EQ(PlayerPowerupCountTasksNamed("BreathCounterP"), 1);
            EXPECT_NE(work_->status & kPlayerStatusMissed, 0);
            EXPECT_EQ(PlayerObjectWorks[0]->nextAction, 27);
            EXPECT_EQ(PauseLocked, 1);
            EXPECT_EQ(StageClockStopped, 1);
            EXPECT_EQ(PlayerPowerupCountTasksNamed("plBGMPauseExecutor"), 1);
        }
    }
    // One-player: at 900 the game sequence takes the turn.
    for (int c = 721; c <= 900; ++c) ExecTaskLevel(0);
    EXPECT_EQ(PlayInterruptCode, 2);
    EXPECT_EQ(PlayerPowerupCountTasksNamed("BreathCounterP"), 0);
}

TEST_F(PowerUpTest, VersusDrowningKeepsTheMusicAndThePauseOpen) {
    TwoPlayerMode = 1;
    work_->underwaterCounter = 1140;
    ASSERT_NE(StartBreathCounter(0), nullptr);
    for (int c = 0; c <= 720; ++c) ExecTaskLevel(0);
    EXPECT_NE(work_->status & kPlayerStatusMissed, 0);
    EXPECT_EQ(PauseLocked, 0);
    EXPECT_EQ(StageClockStopped, 0);
    EXPECT_EQ(PlayerPowerupCountTasksNamed("plBGMPauseExecutor"), 0);
    for (int c = 721; c <= 900; ++c) ExecTaskLevel(0);
    EXPECT_EQ(PlayInterruptCode, 0);
    EXPECT_EQ(work_->status & kPlayerStatusMissed, 0);  // back at its start
    EXPECT_EQ(PlayerPowerupCountTasksNamed("BreathCounterP"), 0);
}

TEST_F(PowerUpTest, HealthGaugeOnlyForWalkers) {
    work_->health = 0.0f;
    AddPlayerHealth(0, 3.0f);
    EXPECT_EQ(work_->health, 0.0f);
    work_->characterId = 6;
    AddPlayerHealth(0, 3.0f);
    EXPECT_FLOAT_EQ(work_->health, 3.0f);
    AddPlayerHealth(0, 30.0f);
    EXPECT_FLOAT_EQ(work_->health, 10.0f);
    work_->upgrades = kPlayerUpgradeScientistWalkerExtraShield;
    AddPlayerHealth(0, 30.0f);
    EXPECT_FLOAT_EQ(work_->health, 12.0f);
    AddPlayerHealth(0, -20.0f);
    EXPECT_EQ(work_->health, 0.0f);
}

TEST_F(PowerUpTest, IronBreakUpgradeBitsByCharacter) {
    struct Case {
        int8_t id;
        uint32_t bit;
    };
    const Case cases[] = {{0, 0x8}, {1, 0x40000}, {4, 0x1000}, {5, 0x8000000}, {6, 0x80}, {7, 0x200000}};
    for (const Case& c : cases) {
        work_->characterId = c.id;
        work_->upgrades = ~c.bit;
        EXPECT_EQ(PlayerHasIronBreakUpgrade(PlayerTasks[0]), 0) << int(c.id);
        work_->upgrades = c.bit;
        EXPECT_EQ(PlayerHasIronBreakUpgrade(PlayerTasks[0]), 1) << int(c.id);
    }
    work_->characterId = 2;
    work_->upgrades = 0xFFFFFFFFu;
    EXPECT_EQ(PlayerHasIronBreakUpgrade(PlayerTasks[0]), 0);
}

}  // namespace
