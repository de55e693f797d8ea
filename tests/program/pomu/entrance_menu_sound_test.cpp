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

namespace {

// Tables 1 and 8 of the effect numbers; one row at a time plays cue 1 of
// slot 5, every other row slot 9, which holds no sheet.
SeEntry g_entSoundRows1[64];
SeEntry g_entSoundRows8[64];
const SeTable kEntSoundTable1{64, g_entSoundRows1};
const SeTable kEntSoundTable8{64, g_entSoundRows8};

class EntranceMenuSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        StartSoundFramework(nullptr, false, SoundOutput::None);
        ASSERT_TRUE(InitSoundBackend());
        InitSound();
        saved1_ = SoundEffectTables[1];
        saved8_ = SoundEffectTables[8];
        SoundEffectTables[1] = &kEntSoundTable1;
        SoundEffectTables[8] = &kEntSoundTable8;
        pcm_ = soundtest::ToneRamp(500, 89, 11000);
        const std::vector<uint8_t> bank = soundtest::ToneBank(pcm_);
        ASSERT_EQ(LoadSoundBankData(bank.data(), static_cast<uint32_t>(bank.size())), 1);
        SoundListeners[0] = VxVector{0, 0, 0};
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
        SoundEffectTables[1] = saved1_;
        SoundEffectTables[8] = saved8_;
        ExitSound();
        ExitSoundBackend();
        StopSoundFramework();
        SweepDeferredFree(1);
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
    // The samples where a sound starts after at least 256 silent ones.
    std::vector<size_t> Onsets() const {
        std::vector<size_t> at;
        size_t quiet = 256;
        for (size_t i = 0; i < out_.size(); ++i) {
            if (std::fabs(out_[i]) <= 1e-6f) {
                ++quiet;
                continue;
            }
            if (quiet >= 256) at.push_back(i);
            quiet = 0;
        }
        return at;
    }
    const SeTable* saved1_ = nullptr;
    const SeTable* saved8_ = nullptr;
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
        {"the cursor in the mode list", g_entSoundRows8, 0, kEntMenuModeList, 0x20},
        {"a mode row confirmed", g_entSoundRows1, 14, kEntMenuModeList, 0x4},
        {"back on a course list", g_entSoundRows8, 19, kEntMenuCourseList, 0x2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (SeEntry& e : g_entSoundRows1) e = SeEntry{9, 10, 0, 0, 1, 0};
        for (SeEntry& e : g_entSoundRows8) e = SeEntry{9, 10, 0, 0, 1, 0};
        c.rows[c.row] = SeEntry{5, 10, 0, 0, 1, 0};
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
        const std::vector<size_t> onsets = Onsets();
        ASSERT_EQ(onsets.size(), 1u);
        EXPECT_GE(onsets[0], pressAt);
        EXPECT_LT(onsets[0], pressAt + 4 * 128);
        soundtest::ExpectToneOnceFrom(out_, pcm_, onsets[0]);
        FreeAllTasks();
        StopAllSoundEffects();
        for (int f = 0; f < 10; ++f) Frame();
    }
}

}  // namespace
