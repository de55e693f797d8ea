// The cave menu's cursor sound heard in the renderer's output: a cursor press
// plays the cursor effect (0x8000) once, also when the cursor stays on the
// first or the last row, and so does a cancel that moves the cursor to the
// back row; a frame without a press is silent. (The choose and leave effects
// follow an area change, which holds the effects back until the next area
// has started: they are not heard here.)
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "port/sound_backend.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/stg_stadium/cave_menu.h"
#include "src/sound/sound.h"
#include "tests/support/tone_bank.h"
#include "tests/support/tone_capture.h"

namespace {

uint32_t g_caveSoundCancel = 0;
uint32_t CaveSoundPadPressed(int32_t pad) { return pad == 0 ? g_caveSoundCancel : 0; }

class CaveMenuSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        ASSERT_NO_FATAL_FAILURE(soundtest::StartToneCapture(&pcm_));
        tables_.Install();
        ResetPlayerInput();
        DemoMode = 0;
        // The area change's own effect is left out: only the menu's is heard.
        savedAreaEffect_ = AL_EffectPlayer;
        AL_EffectPlayer = [](int32_t) {};
        savedPressed_ = GameHooks.padPressed;
        GameHooks.padPressed = CaveSoundPadPressed;
        AL_CurrentArea = AL_NextArea = kAreaStadium;
    }
    void TearDown() override {
        FreeAllTasks();
        StopAllSoundEffects();
        tables_.Restore();
        soundtest::StopToneCapture();
        AL_EffectPlayer = savedAreaEffect_;
        GameHooks.padPressed = savedPressed_;
        g_caveSoundCancel = 0;
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        ResetPlayerInput();
    }
    // One frame: the presses, the menu's master, the sound step and the
    // device's pull of 128 samples.
    void Frame(uint32_t menu = 0, uint32_t cancel = 0) {
        MenuPressed[0] = menu;
        g_caveSoundCancel = cancel;
        ExecTaskLevel(2);
        MenuPressed[0] = 0;
        g_caveSoundCancel = 0;
        UpdateSound();
        soundtest::PullToneBlock(&out_);
    }
    soundtest::ToneMenuTables tables_;
    void (*savedAreaEffect_)(int32_t) = nullptr;
    uint32_t (*savedPressed_)(int32_t) = nullptr;
    std::vector<int16_t> pcm_;
    std::vector<float> out_;
};

TEST_F(CaveMenuSoundTest, EachMenuActionPlaysItsEffectOnce) {
    struct Case {
        const char* what;
        SeEntry* rows;  // the table whose row sounds: 0x8000 is table 8's row 0
        int row;
        int32_t cursor;
        uint32_t menu, cancel;
    };
    const Case cases[] = {
        {"down from the first row", soundtest::gToneMenuRows8, 0, 0, 0x20, 0},
        {"up on the first row", soundtest::gToneMenuRows8, 0, 0, 0x10, 0},
        {"down on the last row", soundtest::gToneMenuRows8, 0, 2, 0x20, 0},
        {"cancel on the karate row", soundtest::gToneMenuRows8, 0, 1, 0, 0x02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        soundtest::ToneMenuTables::SoundOnly(c.rows, c.row);
        out_.clear();
        AL_CurrentArea = AL_NextArea = kAreaStadium;
        AL_CreateCaveMenuMaster();
        ASSERT_NE(CaveMenuRecord, nullptr);
        CaveMenuRecord->cursor = c.cursor;
        for (int f = 0; f < 20; ++f) Frame();
        EXPECT_EQ(soundtest::FirstSound(out_), out_.size()) << "silent without a press";
        const size_t pressAt = out_.size();
        Frame(c.menu, c.cancel);
        for (int f = 0; f < 60; ++f) Frame();
        ASSERT_NO_FATAL_FAILURE(soundtest::ExpectOneToneSince(out_, pcm_, pressAt));
        FreeAllTasks();
        StopAllSoundEffects();
        for (int f = 0; f < 10; ++f) Frame();
    }
}

}  // namespace
