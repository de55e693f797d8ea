// The entrance menu's sounds heard in the renderer's output: a cursor move in
// the mode list plays the cursor effect (0x8000) once, a confirmed mode row
// the confirm effect (0x100E), and the back button on a course list the back
// effect (0x8013); a frame without a press is silent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "port/sound_backend.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/stg_entrance/entrance_menu.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_race/race_record.h"
#include "src/sound/sound.h"
#include "tests/support/tone_bank.h"
#include "tests/support/tone_capture.h"

namespace {

class EntranceMenuSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        ASSERT_NO_FATAL_FAILURE(soundtest::StartToneCapture(&pcm_));
        tables_.Install();
        ResetPlayerInput();
        DemoMode = 0;
        TwoPlayerMode = 0;
        GardenEntryKind = 0;
        AL_GardenSelector = 0;
        std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
        std::memset(&AL_RaceRecord, 0, sizeof AL_RaceRecord);
        AL_RaceRecord.raceBlock.entrance[0] = 1;
        AL_CurrentArea = AL_NextArea = kAreaRaceEntrance;
    }
    void TearDown() override {
        FreeAllTasks();
        StopAllSoundEffects();
        tables_.Restore();
        soundtest::StopToneCapture();
        AL_CurrentArea = AL_NextArea = kAreaNone;
        ResetPlayerInput();
    }
    // One frame: the presses, the manager, the sound step and the device's
    // pull of 128 samples.
    void Frame(uint32_t pressed = 0) {
        MenuPressed[0] = pressed;
        ExecTaskLevel(2);
        MenuPressed[0] = 0;
        UpdateSound();
        soundtest::PullToneBlock(&out_);
    }
    soundtest::ToneMenuTables tables_;
    std::vector<int16_t> pcm_;
    std::vector<float> out_;
};

TEST_F(EntranceMenuSoundTest, EachMenuActionPlaysItsEffectOnce) {
    struct Case {
        const char* what;
        SeEntry* rows;  // the table whose row sounds
        int row;
        uint8_t state;  // the manager's state for the press
        uint32_t press;
    };
    const Case cases[] = {
        {"the cursor in the mode list", soundtest::gToneMenuRows8, 0, kEntMenuModeList, 0x20},
        {"a mode row confirmed", soundtest::gToneMenuRows1, 14, kEntMenuModeList, 0x4},
        {"back on a course list", soundtest::gToneMenuRows8, 19, kEntMenuCourseList, 0x2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        soundtest::ToneMenuTables::SoundOnly(c.rows, c.row);
        out_.clear();
        RaceMode = kRaceModeBeginner;
        AL_CreateEntranceMenu();
        ASSERT_NE(EntranceMenu, nullptr);
        EntranceMenu->managerTask->objectWork->action = c.state;
        EntranceMenu->courseColumns = 3;
        EntranceMenu->courseRows = EntranceMenu->backRow = 4;
        for (int f = 0; f < 20; ++f) Frame();
        EXPECT_EQ(soundtest::FirstSound(out_), out_.size()) << "silent without a press";
        const size_t pressAt = out_.size();
        Frame(c.press);
        for (int f = 0; f < 60; ++f) Frame();
        ASSERT_NO_FATAL_FAILURE(soundtest::ExpectOneToneSince(out_, pcm_, pressAt));
        FreeAllTasks();
        StopAllSoundEffects();
        for (int f = 0; f < 10; ++f) Frame();
    }
}

}  // namespace
