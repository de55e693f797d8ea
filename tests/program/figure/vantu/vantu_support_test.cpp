// The hero family's action support routines: the rubber unit's bounce, the
// light-speed charge's hold of the free-run speed (alone and overlapped with
// a speed-up in either order), the rail trick's grades and ramp bonus, and
// the versus goal table. The hero's free-run speed is 3.0 and its jump speed
// 1.66 (the hero row of the physics table).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "src/figure/vantu/vantu.h"
#include "src/figure/vantu/vantu_support.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_powerup.h"
#include "src/player/playerload.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"

namespace {

int VantuSupportCountTasksNamed(const char* name) {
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

// ---------------------------------------------------------------------------
// Bounce

const SeEntry kVantuSupportRows[16] = {};
const SeTable kVantuSupportTable{16, kVantuSupportRows};

class VantuBounceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        std::memset(SoundChannels, 0, sizeof SoundChannels);
        SoundReady = 1;
        SoundEffectTables[2] = &kVantuSupportTable;
    }
    void TearDown() override {
        SoundEffectTables[2] = nullptr;
        SoundReady = 0;
        std::memset(SoundChannels, 0, sizeof SoundChannels);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
    }
    static bool PlayedEffect(int32_t effect) {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect) return true;
        return false;
    }
};

TEST_F(VantuBounceTest, TheRubberUnitAndAnActionPressBounce) {
    struct Case {
        uint32_t upgrades;
        uint8_t pressed;
        bool again;  // from the bounce's second phase
        int32_t result;
        float upSpeed;
    };
    const Case cases[] = {
        {0x10, 1, false, 1, -5.0f}, {0xFFFFFFEF, 1, false, 0, 0.0f},  // every upgrade but the rubber unit
        {0x10, 0, false, 0, 0.0f},  {0x10, 1, true, 1, -7.0f},       {0x00, 1, true, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "upgrades " << c.upgrades << " pressed " << int(c.pressed) << " again "
                                        << c.again);
        std::memset(SoundChannels, 0, sizeof SoundChannels);
        ObjectWork object{};
        object.action = 6;
        object.flags = kPlayerFlagOnGround;
        VantuWork vantu{};
        PlayerWork& work = vantu.player;
        work.playerNumber = 1;
        work.upgrades = c.upgrades;
        work.motion.requested = 15;
        work.localSpeed.y = 1.0f;
        vantu.actionTimer = 9;
        ActionButtons[1].actionPressed = c.pressed;
        const int32_t r =
            c.again ? CheckVantuBounceAgain(&object, &work) : CheckVantuBounce(&object, nullptr, &work, &vantu);
        EXPECT_EQ(r, c.result);
        if (c.result == 1) {
            EXPECT_EQ(object.action, 69);
            EXPECT_EQ(work.motion.requested, 30);
            EXPECT_EQ(object.flags, 0x0501);
            EXPECT_FLOAT_EQ(work.localSpeed.y, c.upSpeed);
            EXPECT_EQ(vantu.actionTimer, c.again ? 9 : 0);
            EXPECT_TRUE(PlayedEffect(0x200A));
        } else {
            EXPECT_EQ(object.action, 6);
            EXPECT_EQ(work.motion.requested, 15);
            EXPECT_EQ(object.flags, 0x0001);
            EXPECT_FLOAT_EQ(work.localSpeed.y, 1.0f);
            EXPECT_EQ(vantu.actionTimer, 9);
            EXPECT_FALSE(PlayedEffect(0x200A));
        }
    }
}

// ---------------------------------------------------------------------------
// Light-speed charge

class VantuChargeTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        base_ = GameBlocksHeld();
        InitPlayerCommon();
        CurrentStage = 10;
        TwoPlayerMode = 0;
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        ASSERT_NE(LoadVantu(0), nullptr);
        work_ = PlayerWorks[0];
        object_ = PlayerObjectWorks[0];
        ASSERT_NE(object_, nullptr);
        ASSERT_FLOAT_EQ(work_->physics.freeRunSpeed, 3.0f);
        object_->flags = uint16_t(object_->flags | kPlayerFlagCharged);  // charged
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        CurrentStage = 0;
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), base_);
    }
    int Charges() { return VantuSupportCountTasksNamed("ManageVantuLightSpinCharge"); }
    int SpeedUps() { return VantuSupportCountTasksNamed("PlayerSpeedUp"); }
    // The charge's step (level 0) with the action button held or released.
    void ChargeStep(bool released) {
        ActionButtons[0].actionHeld = released ? 0 : 1;
        ActionButtons[0].actionReleased = released ? 1 : 0;
        ExecTaskLevel(0);
    }
    // Starts a speed-up and runs its set-up.
    void SpeedUp() {
        StartPlayerSpeedUp(0);
        ExecTaskLevel(2);
    }
    // Runs the speed-up out (600 frames after its set-up, then its end).
    void EndSpeedUp() {
        for (int run = 0; run <= kSpeedUpFrames && SpeedUps() > 0; ++run) ExecTaskLevel(2);
        ASSERT_EQ(SpeedUps(), 0);
    }
    size_t base_ = 0;
    PlayerWork* work_ = nullptr;
    ObjectWork* object_ = nullptr;
};

TEST_F(VantuChargeTest, TheChargeHoldsHalfSpeedUntilItsEnd) {
    enum End { kRelease, kChargeGone, kMissed };
    for (End end : {kRelease, kChargeGone, kMissed}) {
        SCOPED_TRACE(end);
        object_->flags = uint16_t(object_->flags | kPlayerFlagCharged);
        work_->status = 0;
        StartVantuLightSpinCharge(object_, work_);
        EXPECT_EQ(Charges(), 1);
        EXPECT_FLOAT_EQ(work_->physics.freeRunSpeed, 0.5f);
        for (int i = 0; i < 10; ++i) ChargeStep(false);
        EXPECT_EQ(Charges(), 1);
        EXPECT_FLOAT_EQ(work_->physics.freeRunSpeed, 0.5f);
        if (end == kChargeGone) object_->flags = uint16_t(object_->flags & ~kPlayerFlagCharged);
        if (end == kMissed) work_->status = kPlayerStatusMissed;
        ChargeStep(end == kRelease);
        EXPECT_EQ(Charges(), 0);
        EXPECT_FLOAT_EQ(work_->physics.freeRunSpeed, 3.0f);
    }
    work_->status = 0;
}

TEST_F(VantuChargeTest, OverlappedWithASpeedUpTheFreeRunSpeedComesBack) {
    // The charge, then a speed-up that doubles the charge's 0.5; the charge
    // ends first and hands its 3.0 on.
    StartVantuLightSpinCharge(object_, work_);
    SpeedUp();
    EXPECT_FLOAT_EQ(work_->physics.freeRunSpeed, 1.0f);
    ChargeStep(true);
    EXPECT_EQ(Charges(), 0);
    EndSpeedUp();
    EXPECT_FLOAT_EQ(work_->physics.freeRunSpeed, 3.0f);

    // The same, the speed-up ending first.
    StartVantuLightSpinCharge(object_, work_);
    SpeedUp();
    EndSpeedUp();
    ChargeStep(true);
    EXPECT_EQ(Charges(), 0);
    EXPECT_FLOAT_EQ(work_->physics.freeRunSpeed, 3.0f);

    // A speed-up (6.0), then the charge; the charge ends first and gives
    // back the doubled speed while the speed-up runs.
    SpeedUp();
    EXPECT_FLOAT_EQ(work_->physics.freeRunSpeed, 6.0f);
    StartVantuLightSpinCharge(object_, work_);
    EXPECT_FLOAT_EQ(work_->physics.freeRunSpeed, 0.5f);
    ChargeStep(true);
    EXPECT_FLOAT_EQ(work_->physics.freeRunSpeed, 6.0f);
    EndSpeedUp();
    EXPECT_FLOAT_EQ(work_->physics.freeRunSpeed, 3.0f);

    // A speed-up, then the charge; the speed-up ends first and hands its 3.0
    // on to the charge.
    SpeedUp();
    StartVantuLightSpinCharge(object_, work_);
    EndSpeedUp();
    ChargeStep(true);
    EXPECT_EQ(Charges(), 0);
    EXPECT_FLOAT_EQ(work_->physics.freeRunSpeed, 3.0f);
}

// ---------------------------------------------------------------------------
// Rail trick and ramp bonus

TEST(VantuRailTrickTest, GradesBySpeed) {
    struct Case {
        float v;
        float speed;
        int16_t motion;
        float upSpeed;
        int8_t step;
    };
    const Case cases[] = {
        {9.2f, 11.96f, 114, 5.0f, 0}, {-9.2f, -11.96f, 114, 5.0f, 0}, {12.0f, 11.96f, 114, 5.0f, 0},
        {9.19f, 9.2f, 115, 4.0f, 1},  {-6.44f, -9.2f, 115, 4.0f, 1},  {6.44f, 9.2f, 115, 4.0f, 1},
        {6.43f, 6.43f, 116, 3.0f, 2}, {3.68f, 3.68f, 116, 3.0f, 2},   {-3.68f, -3.68f, 116, 3.0f, 2},
        {3.67f, 3.67f, 15, 1.66f, 3}, {-3.67f, -3.67f, 15, 1.66f, 3}, {0.0f, 0.0f, 15, 1.66f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        const VantuRailTrick t = GradeVantuRailTrick(c.v, 1.66f);
        EXPECT_FLOAT_EQ(t.speed, c.speed);
        EXPECT_EQ(t.motion, c.motion);
        EXPECT_FLOAT_EQ(t.upSpeed, c.upSpeed);
        EXPECT_EQ(t.trickStep, c.step);
    }
}

TEST(VantuRailTrickTest, RampScaleBonus) {
    // Hundredths n of the scale's fraction: (n - 100) x 0.2 from 51, 0.2 x n
    // from 1, nothing below.
    const struct {
        float scale;
        float bonus;
    } cases[] = {
        {2.25f, 5.0f}, {2.75f, -5.0f}, {-2.25f, 5.0f}, {1.5f, 10.0f}, {3.0f, 0.0f}, {0.0f, 0.0f}, {1.125f, 2.4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_NEAR(VantuRampSpeedBonus(c.scale), c.bonus, 1e-5f);
    }
}

// ---------------------------------------------------------------------------
// Versus goals

TEST(VersusGoalTest, TheStageRowGivesTheGoal) {
    struct Case {
        int16_t stage;
        int32_t index;
        VxVector goal;
    };
    const Case cases[] = {
        {14, 0, {-9970.0f, -6973.0f, -18440.0f}},
        {6, 7, {-1343.7f, -4928.0f, 10098.0f}},
        {40, 9, {4380.0f, -4970.0f, 10531.0f}},
        {91, 10, {0.0f, 0.0f, 0.0f}},
        {10, 11, {0.0f, 0.0f, 0.0f}},
        {0, 11, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        CurrentStage = c.stage;
        VxVector out{1.0f, 2.0f, 3.0f};
        EXPECT_EQ(GetVersusGoalPosition(&out), c.index);
        EXPECT_EQ(out.x, c.goal.x);
        EXPECT_EQ(out.y, c.goal.y);
        EXPECT_EQ(out.z, c.goal.z);
        EXPECT_EQ(GetVersusGoalPosition(nullptr), c.index);
    }
    CurrentStage = 0;
    EXPECT_EQ(VersusGoalTable[4].stage, 54);
    EXPECT_EQ(VersusGoalTable[4].y, -35250.0f);
}

}  // namespace
