// Vibration: the request's value and strength reach a virtual SDL game controller,
// the rumble stops after its frames, the guards keep it still, and the call record
// keeps each call's arguments.
#include <gtest/gtest.h>

#include <vector>

#include <SDL2/SDL.h>

#include "port/app_shell.h"
#include "port/pad.h"
#include "port/qtx_controller.h"
#include "port/qtx_input.h"
#include "src/kernel/game_flow.h"
#include "src/sound/sound.h"
#include "support/sdl_test_input.h"
#include "tests/support/rumble_pad.h"

namespace {

using sdltest::RecordRumble;
using sdltest::RumbleLog;

// The pads' motor scale: a request's value 59 and strength 7 are full speed;
// the XInput stand-in doubles the motor value into SDL's 0-65535.
Uint16 LowMotor(int value) { return static_cast<Uint16>(2 * (value * 32767 / 59)); }
Uint16 HighMotor(int strength) { return static_cast<Uint16>(2 * (strength * 32767 / 7)); }

class VibrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(sdltest::AttachRumblePad(&rumble_, &index_));
        DemoMode = 0;
        TwoPlayerMode = 0;
        CurrentStage = 1;
        SoundPauseFlag = 0;
    }
    void TearDown() override { sdltest::DetachRumblePad(index_); }
    RumbleLog rumble_;
    int index_ = -1;
};

TEST_F(VibrationTest, ValueAndStrengthAreClampedOnTheWayToThePad) {
    struct Case {
        int value, strength, expectedValue, expectedStrength;
    } cases[] = {{5, 1, 15, 2}, {80, 9, 59, 7}, {30, 4, 30, 4}, {30, -1, 30, 2}, {30, -9, 30, 7}};
    for (const Case& c : cases) {
        const int before = rumble_.calls;
        Vibrate(0, c.value, 20, c.strength);
        EXPECT_EQ(rumble_.calls, before + 1);
        EXPECT_EQ(rumble_.low, LowMotor(c.expectedValue)) << c.value;
        EXPECT_EQ(rumble_.high, HighMotor(c.expectedStrength)) << c.strength;
        StopAllVibration();
        EXPECT_EQ(rumble_.low, 0);
        EXPECT_EQ(rumble_.high, 0);
    }
}

TEST_F(VibrationTest, TheRumbleStopsAfterItsFrames) {
    Vibrate(0, 30, 5, 3);
    EXPECT_NE(rumble_.low, 0);
    for (int i = 0; i < 4; ++i) UpdateSound();
    EXPECT_NE(rumble_.low, 0);
    UpdateSound();
    EXPECT_EQ(rumble_.low, 0);
    EXPECT_EQ(rumble_.high, 0);
    // Zero frames take a length from the strength: still rumbling on the next frame.
    Vibrate(0, 30, 0, 3);
    UpdateSound();
    EXPECT_NE(rumble_.low, 0);
}

TEST_F(VibrationTest, GuardsKeepThePadStill) {
    struct Case {
        const char* what;
        uint8_t demo, enabled, paused, two;
        int16_t stage;
        int player;
        bool rumbles;
    } cases[] = {
        {"plain", 0, 1, 0, 0, 1, 0, true},           {"demo", 1, 1, 0, 0, 1, 0, false},
        {"switched off", 0, 0, 0, 0, 1, 0, false},   {"paused", 0, 1, 1, 0, 1, 0, false},
        {"player 1 alone", 0, 1, 0, 0, 1, 1, false}, {"player 1 alone on stage 90", 0, 1, 0, 0, 90, 1, true},
        {"player 1 of two", 0, 1, 0, 1, 1, 1, true},
    };
    for (const Case& c : cases) {
        DemoMode = c.demo;
        VibrationEnabled = c.enabled;
        SoundPauseFlag = c.paused;
        TwoPlayerMode = c.two;
        CurrentStage = c.stage;
        EXPECT_EQ(VibrationAllowed(c.player), c.rumbles) << c.what;
        Vibrate(c.player, 30, 10, 3);
        EXPECT_EQ(VibrationFramesLeft(c.player) > 0, c.rumbles) << c.what;
        StopAllVibration();
    }
}

// The call record keeps each call's player, value, frames and strength in
// order, those the guard keeps still too; its reset empties it, and a long run
// keeps the first 1024 while the count goes on.
TEST_F(VibrationTest, TheCallRecordKeepsEachCallsArguments) {
    VibrationEnabled = 1;
    ResetSoundCallRecord();
    Vibrate(0, 18, 0, 4);
    DemoMode = 1;
    Vibrate(1, 15, 1, 1);
    EXPECT_EQ(VibrateCallRecord(), (std::vector<VibrateCall>{{0, 18, 0, 4}, {1, 15, 1, 1}}));
    EXPECT_EQ(SoundCallCount("Vibrate"), 2);
    ResetSoundCallRecord();
    EXPECT_TRUE(VibrateCallRecord().empty());
    for (int32_t i = 0; i < 1100; ++i) Vibrate(0, i, 0, 1);
    EXPECT_EQ(SoundCallCount("Vibrate"), 1100);
    ASSERT_EQ(VibrateCallRecord().size(), 1024u);
    EXPECT_EQ(VibrateCallRecord().back(), (VibrateCall{0, 1023, 0, 1}));
    DemoMode = 0;
    StopAllVibration();
    ResetSoundCallRecord();
}

}  // namespace
