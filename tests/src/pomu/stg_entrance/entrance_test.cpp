// The entrance master's exec: the walk-in places player 0 at z 110 on the
// fourth frame of state 1 (facing -0x4000, speed 0.364), then moves it 0.52 a
// frame towards -z up to the first z at or below -30, where it stays asking for
// action 9 with argument 0; the pause menu stays shut every frame; the stadium
// master keeps the player facing the same way.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/kernel/kernel_hooks.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/stg_entrance/activity_area.h"
#include "src/pomu/stg_entrance/entrance.h"
#include "src/pomu/stg_stadium/stadium.h"

namespace {

class EntranceWalkInTest : public ::testing::Test {
protected:
    void SetUp() override {
        player_ = ObjectWork{};
        work_ = PlayerWork{};
        velocity_ = PlayerVelocityWork{};
        PlayerObjectWorks[0] = &player_;
        PlayerWorks[0] = &work_;
        PlayerVelocityWorks[0] = &velocity_;
        master_ = Task{};
        masterWork_ = ObjectWork{};
        master_.objectWork = &masterWork_;
        PauseForbidden = 0;
        EntranceOtherGardenPending = 0;
    }
    void TearDown() override {
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        PlayerVelocityWorks[0] = nullptr;
        PauseForbidden = 0;
    }
    ObjectWork player_{};
    PlayerWork work_{};
    PlayerVelocityWork velocity_{};
    Task master_{};
    ObjectWork masterWork_{};
};

TEST_F(EntranceWalkInTest, ThePlayerAppearsOnTheFourthFrameAndWalksToTheFirstPlaceAtOrBelowMinus30) {
    player_.pos = VxVector{5.0f, 7.0f, -500.0f};
    player_.ang = VxAngle3{100, 200, 300};
    // Frame 1: state 0 becomes 1, the player untouched.
    AL_EntranceMasterExec(&master_);
    EXPECT_EQ(masterWork_.action, 1);
    EXPECT_EQ(PauseForbidden, 1);
    EXPECT_FLOAT_EQ(player_.pos.z, -500.0f);
    // Frames 1 to 3 of state 1: turned (0, -0x4000, 0), not placed.
    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        PauseForbidden = 0;
        AL_EntranceMasterExec(&master_);
        EXPECT_EQ(masterWork_.action, 1);
        EXPECT_EQ(player_.ang.x, 0);
        EXPECT_EQ(player_.ang.y, -0x4000);
        EXPECT_EQ(player_.ang.z, 0);
        EXPECT_FLOAT_EQ(player_.pos.z, -500.0f);
        EXPECT_EQ(PauseForbidden, 1);
    }
    // Frame 4: at (0, 0, 110), speed 0.364, state 2.
    AL_EntranceMasterExec(&master_);
    EXPECT_EQ(masterWork_.action, 2);
    EXPECT_EQ(player_.pos.x, 0.0f);
    EXPECT_EQ(player_.pos.y, 0.0f);
    EXPECT_EQ(player_.pos.z, 110.0f);
    EXPECT_FLOAT_EQ(work_.localSpeed.x, 0.364f);
    // The walk: the places 110 - 0.52 k in single precision, up to the first
    // at or below -30 (k = 270: 110 - 140.4 = -30.4).
    std::vector<float> want;
    for (float z = 110.0f; z > -30.0f;) {
        z -= 0.52f;
        want.push_back(z);
    }
    ASSERT_EQ(want.size(), 270u);
    EXPECT_NEAR(want.back(), -30.4f, 1e-3f);
    for (size_t k = 0; k < want.size(); ++k) {
        AL_EntranceMasterExec(&master_);
        ASSERT_EQ(player_.pos.z, want[k]) << "step " << k + 1;
        if (k + 1 < want.size()) ASSERT_EQ(player_.nextAction, 0) << "no action asked while walking";
    }
    // Then it stays there, asking for action 9 with argument 0, facing -0x4000.
    for (int frame = 0; frame < 30; ++frame) {
        player_.ang.y = 0;
        work_.actionArgument = 6;
        AL_EntranceMasterExec(&master_);
        ASSERT_EQ(player_.pos.z, want.back());
        ASSERT_EQ(player_.nextAction, 9);
        ASSERT_NE(player_.flags & 0x1000u, 0u);
        ASSERT_EQ(work_.actionArgument, 0);
        ASSERT_EQ(player_.ang.y, -0x4000);
        ASSERT_EQ(PlayerVelocityOf(&velocity_)->target.y, -0x4000);
    }
    EXPECT_EQ(masterWork_.action, 2);
}

TEST_F(EntranceWalkInTest, TheStadiumKeepsThePlayerFacingOneWay) {
    player_.ang = VxAngle3{100, 200, 300};
    AL_StadiumMasterExec(&master_);
    EXPECT_EQ(masterWork_.action, 1);
    EXPECT_EQ(PauseForbidden, 1);
    EXPECT_EQ(player_.ang.y, 200) << "state 0 only moves on";
    for (int frame = 0; frame < 3; ++frame) {
        AL_StadiumMasterExec(&master_);
        EXPECT_EQ(masterWork_.action, 1);
        EXPECT_EQ(player_.ang.x, 0);
        EXPECT_EQ(player_.ang.y, -0x4000);
        EXPECT_EQ(player_.ang.z, 0);
    }
}

}  // namespace
