// The character effects kept as state: the confusion stars end with the view
// remap, and the walkers' gauge refill.
#include <gtest/gtest.h>

#include "src/figure/character_effects.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/walker/walker_work.h"
#include "src/kernel/task.h"

namespace {

class CharacterEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        ASSERT_NE(LoadVantu(0), nullptr);
        work_ = PlayerWorks[0];
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        CurrentStage = 0;
        SweepDeferredFree(1);
    }
    // Runs the effects' level; true while an effect is still there.
    static bool Step() {
        ExecTaskLevel(3);
        return TaskLevelHeads[3] != nullptr;
    }
    PlayerWork* work_ = nullptr;
};

TEST_F(CharacterEffectsTest, ConfusionStarsEndWithTheViewRemap) {
    work_->viewRemapTimer = 2;
    ASSERT_NE(ConfuStar(0), nullptr);
    EXPECT_TRUE(Step());
    work_->viewRemapTimer = 0;
    EXPECT_FALSE(Step());
}

TEST_F(CharacterEffectsTest, WalkerGaugeRefills) {
    ASSERT_NE(LoadWalkerGrimbolt(1), nullptr);
    PlayerWork* walker = PlayerWorks[1];
    struct Case {
        int16_t stage;
        uint32_t upgrades;
        float gauge;
    };
    const Case cases[] = {{10, 0, 10.0f}, {10, 0x800000, 12.0f}, {29, 0, 12.0f}, {20, 0x800000, 10.0f}};
    for (const Case& c : cases) {
        CurrentStage = c.stage;
        walker->upgrades = c.upgrades;
        walker->health = 1.0f;
        WalkerSetHealthGauge(1);
        EXPECT_EQ(walker->health, c.gauge) << c.stage << " " << c.upgrades;
    }
}

}  // namespace
