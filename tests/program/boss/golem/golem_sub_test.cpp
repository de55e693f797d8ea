// The golem's small routines: the shock wave (its place and height by the
// foothold's level, its growing collision and its end), the angle-turn step,
// and the distance-scaled camera shake with the rumble that reaches the pad.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>

#include "port/app_shell.h"
#include "port/pad.h"
#include "port/qtx_controller.h"
#include "port/qtx_input.h"
#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_sub.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/task.h"
#include "support/sdl_test_input.h"
#include "tests/support/rumble_pad.h"

namespace {

constexpr double kGolemSubTwoPi = 6.283185307179586;

class ShockWaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        ObjectFreezeFlag = 0;
        saved_ = GolemWorkPtr;
        work_ = GolemWork{};
        work_.aimedSector = 3;
        GolemWorkPtr = &work_;
        golem_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "golem");
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        GolemWorkPtr = saved_;
    }
    GolemWork work_{};
    GolemWork* saved_ = nullptr;
    Task* golem_ = nullptr;
};

TEST_F(ShockWaveTest, AWaveStandsAtTheAimedSectorLowerOnWornFootholds) {
    struct Case {
        int level;
        float height;
    } cases[] = {{0, 200.0f}, {1, 185.0f}, {2, 170.0f}, {3, 170.0f}};
    const double radians = 3 * 0x1555 * kGolemSubTwoPi / 65536.0;
    for (const Case& c : cases) {
        Task* w = CreateShockWaveTask(golem_, c.level);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parent, golem_);
        EXPECT_NEAR(w->objectWork->pos.x, 210.0 * std::sin(radians), 0.05) << c.level;
        EXPECT_NEAR(w->objectWork->pos.z, 210.0 * std::cos(radians), 0.05) << c.level;
        EXPECT_FLOAT_EQ(w->objectWork->pos.y, c.height) << c.level;
        FreeTask(w);
    }
    // On a level-2 foothold it sits 30 lower than on a whole one.
    EXPECT_FLOAT_EQ(ShockWaveHeight(0) - ShockWaveHeight(2), 30.0f);
}

TEST_F(ShockWaveTest, TheWaveEndsAfterFiftyFourFramesItsCollisionGrowingAbout36) {
    Task* w = CreateShockWaveTask(golem_, 0);
    ASSERT_NE(w, nullptr);
    const CollisionShape& shape = w->objectWork->collision->shapes[0];
    EXPECT_EQ(shape.form, 1);
    EXPECT_EQ(shape.classMask, 0x70);
    EXPECT_EQ(shape.strength, 0x22);
    EXPECT_FLOAT_EQ(shape.a, 15.0f);
    EXPECT_FLOAT_EQ(shape.b, 10.0f);
    for (int f = 0; f < 10; ++f) w->exec(w);
    EXPECT_FLOAT_EQ(w->objectWork->collision->shapes[0].a, 15.0f);  // the ring starts at frame 10
    for (int f = 10; f < 53; ++f) w->exec(w);
    ASSERT_EQ(golem_->child, w);
    // 2.0 decaying by 0.95 over the 43 ring frames so far.
    const float grown = static_cast<float>(2.0 * (1.0 - std::pow(0.95, 43)) / 0.05);
    EXPECT_NEAR(w->objectWork->collision->shapes[0].a, 15.0f + grown, 1e-3);
    EXPECT_LT(w->objectWork->collision->shapes[0].a, 15.0f + 36.0f);
    w->exec(w);  // the 54th frame
    EXPECT_EQ(golem_->child, nullptr);
}

TEST_F(ShockWaveTest, TheWaveFadesToNothingAtFrameForty) {
    Task* w = CreateShockWaveTask(golem_, 1);
    ASSERT_NE(w, nullptr);
    for (int f = 0; f <= 40; ++f) w->exec(w);  // the exec of frame 40
    EXPECT_NEAR(ShockWaveOf(w)->waveAlpha, 0.0f, 1e-3);
    for (int f = 41; f <= 53; ++f) w->exec(w);
    EXPECT_EQ(golem_->child, nullptr);
}

TEST(TurnAngleToward, StepsOf256EndingOnTheGoal) {
    struct Case {
        int32_t angle, goal, expected;
    } cases[] = {
        {0, 256, 256},            // exactly one step away: ends on the goal
        {0, 255, 255},            // nearer: takes the goal
        {0, 257, 256},            // farther: one step
        {1000, 1000 - 256, 744},  // the other way
        {0, 0x1000, 256},
        {0xFFF0, 0x10, 0x10},        // across the wrap, 32 units apart
        {0x10, 0xFF00, 0x10 - 256},  // the short way round is downward
        {0, 0x7000, 256},
    };
    for (const Case& c : cases) {
        int32_t a = c.angle;
        TurnAngleToward(&a, c.goal);
        EXPECT_EQ(a & 0xFFFF, c.expected & 0xFFFF) << c.angle << " to " << c.goal;
    }
}

using sdltest::RecordRumble;
using sdltest::RumbleLog;

Uint16 HighMotor(int strength) { return static_cast<Uint16>(2 * (strength * 32767 / 7)); }
Uint16 LowMotor(int value) { return static_cast<Uint16>(2 * (value * 32767 / 59)); }

class ShakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(sdltest::AttachRumblePad(&rumble_, &index_));
        DemoMode = 0;
        TwoPlayerMode = 0;
        CurrentStage = 64;
        SoundPauseFlag = 0;
        saved_ = PlayerObjectWorks[0];
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        CameraBlocks[0].shakeState = 0;
        CameraBlocks[0].shakeTimer = 0;
        CameraBlocks[0].shakeAmplitude = 0.0f;
    }
    void TearDown() override {
        sdltest::DetachRumblePad(index_);
        PlayerObjectWorks[0] = saved_;
        CameraBlocks[0].shakeState = 0;
    }
    RumbleLog rumble_;
    int index_ = -1;
    ObjectWork player_{};
    ObjectWork* saved_ = nullptr;
};

TEST_F(ShakeTest, StrengthFallsWithDistanceAndTheRumbleIsClamped) {
    struct Case {
        float distance, power, amplitude;
        int rumble;  // after the rumble's own clamp
    } cases[] = {
        {100.0f, 150.0f, 1.5f, 2},  // 18 / 10 = 1.8 gives 1, moved to 2
        {30.0f, 150.0f, 5.0f, 6},   // 18 / 3 = 6
        {40.0f, 100.0f, 2.5f, 4},   // 18 / 4 = 4.5 gives 4
        {12.0f, 60.0f, 5.0f, 7},    // 18 / 1.2 = 15, clamped to 7
        {5.0f, 150.0f, 30.0f, 7},   // within 10: 18, clamped to 7
        {0.5f, 150.0f, 150.0f, 7},  // within 1: the power itself
        {500.0f, 150.0f, 0.3f, 0},  // 18 / 50 gives 0: the pad is asked for no strength
    };
    player_.pos = {10.0f, 20.0f, 30.0f};
    for (const Case& c : cases) {
        CameraBlocks[0].shakeState = 0;
        const VxVector point = {10.0f, 20.0f, 30.0f + c.distance};
        const int before = rumble_.calls;
        ShakeCameraByDistance(point, c.power);
        EXPECT_EQ(CameraBlocks[0].shakeState, 1) << c.distance;
        EXPECT_EQ(CameraBlocks[0].shakeTimer, 0) << c.distance;
        EXPECT_NEAR(CameraBlocks[0].shakeAmplitude, c.amplitude, 1e-4) << c.distance;
        EXPECT_EQ(rumble_.calls, before + 1) << c.distance;
        EXPECT_EQ(rumble_.low, LowMotor(20)) << c.distance;
        EXPECT_EQ(rumble_.high, HighMotor(c.rumble)) << c.distance;
        StopAllVibration();
    }
}

TEST_F(ShakeTest, NoRumbleWhileVibrationIsOffButTheCameraStillShakes) {
    VibrationEnabled = 0;
    player_.pos = {0.0f, 0.0f, 0.0f};
    const int before = rumble_.calls;
    ShakeCameraByDistance({0.0f, 0.0f, 50.0f}, 100.0f);
    EXPECT_EQ(rumble_.calls, before);
    EXPECT_EQ(CameraBlocks[0].shakeState, 1);
    EXPECT_NEAR(CameraBlocks[0].shakeAmplitude, 2.0f, 1e-5);
}

}  // namespace
