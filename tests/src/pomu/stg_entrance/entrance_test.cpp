// The entrance master's exec: the walk-in places player 0 at z 110 on the
// fourth frame of state 1 (facing -0x4000, speed 0.364), then moves it 0.52 a
// frame towards -z up to the first z at or below -30, where it stays asking for
// action 9 with argument 0; the pause menu stays shut every frame; the stadium
// master keeps the player facing the same way. The stadium menu's stand-in
// confirms or goes back by player 0's presses.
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

uint32_t g_entrancePadPressed = 0;
uint32_t EntranceTestPressed(int32_t pad) { return pad == 0 ? g_entrancePadPressed : 0; }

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

TEST_F(EntranceWalkInTest, TheMenusStandInsConfirmOrGoBack) {
    struct Case {
        const char* what;
        void (*menu)(Task*);
        uint32_t pressed;
        int32_t next;  // the area asked for (the current one: none)
    };
    const Case cases[] = {
        {"stadium, confirm", AL_StadiumMenuStandIn, 0x4, kAreaRaceEntrance},
        {"stadium, cancel", AL_StadiumMenuStandIn, 0x2, kAreaLobby},
        {"stadium, nothing", AL_StadiumMenuStandIn, 0x0, kAreaStadium},
    };
    auto* saved = GameHooks.padPressed;
    void (*savedEffect)(int32_t) = AL_EffectPlayer;
    AL_EffectPlayer = [](int32_t) {};
    GameHooks.padPressed = EntranceTestPressed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t here = c.menu == AL_StadiumMenuStandIn ? kAreaStadium : kAreaRaceEntrance;
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = here;
        g_entrancePadPressed = c.pressed;
        c.menu(nullptr);
        EXPECT_EQ(AL_NextArea, c.next);
        // While a change is pending nothing more is asked.
        g_entrancePadPressed = 0x2;
        c.menu(nullptr);
        EXPECT_EQ(AL_NextArea, c.next == here ? kAreaLobby : c.next);
    }
    GameHooks.padPressed = saved;
    AL_EffectPlayer = savedEffect;
    AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
    g_entrancePadPressed = 0;
}

}  // namespace
