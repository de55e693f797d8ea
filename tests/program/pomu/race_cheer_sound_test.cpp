// A player's cheer heard in the renderer's output: the voice of the cheered
// slot (0x4008, 0x4007, 0x4011, 0x4010 by slot mod 4) once a press, also for
// an exhausted racer; nothing during the cooldown, after the goal, before the
// race runs or while an area change is pending.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "cri/adx/adxm.h"
#include "port/cri_smp_sound_output.h"
#include "port/sound_backend.h"
#include "src/player/player_input.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/stg_race/race_display.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_race/race_pomu.h"
#include "src/sound/sound.h"
#include "tests/support/pomu_behavior_scene.h"
#include "tests/support/tone_bank.h"

namespace {

// Table 4 of the effects: only the row the case names plays (cue 1 of slot
// 5); every other row of tables 1 and 4 plays from slot 9, which holds no
// sheet (the emotion's sound among them).
SeEntry g_cheerRows[64];
SeEntry g_cheerSilentRows[64];
const SeTable kCheerTable{64, g_cheerRows};
const SeTable kCheerSilentTable{64, g_cheerSilentRows};

class RaceCheerSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartSoundFramework(nullptr, false, SoundOutput::None);
        ASSERT_TRUE(InitSoundBackend());
        InitSound();
        for (SeEntry& e : g_cheerSilentRows) e = SeEntry{9, 10, 0, 0, 1, 0};
        savedOne = SoundEffectTables[1];
        savedFour = SoundEffectTables[4];
        SoundEffectTables[1] = &kCheerSilentTable;
        SoundEffectTables[4] = &kCheerTable;
        pcm = soundtest::ToneRamp(2400, 89, 11000);
        const std::vector<uint8_t> bank = soundtest::ToneBank(pcm);
        ASSERT_EQ(LoadSoundBankData(bank.data(), static_cast<uint32_t>(bank.size())), 1);
        ResetGardenStandIns();
        AL_CurrentArea = AL_NextArea = kAreaRace;
        ALW_GardenRunning = 1;
        std::memset(RacerTable, 0, sizeof RacerTable);
        for (int s = 0; s < kRaceSlots; ++s) {
            racers[s] = pomutest::MakeCreature();
            RacerTable[s] = RacerEntry{s + 1, 0, s + 1, 0, &racers[s]->task};
            AL_SetBehavior(&racers[s]->task, ALR_BhvRun, -1);
        }
        master.objectWork = &masterWork;
        master.userWork = reinterpret_cast<TaskUserWork*>(&state);
        RaceMasterTask = &master;
        RaceMode = kRaceModeBeginner;
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[1] = savedOne;
        SoundEffectTables[4] = savedFour;
        ExitSound();
        ExitSoundBackend();
        StopSoundFramework();
        AL_CurrentArea = AL_NextArea = kAreaNone;
        ALW_GardenRunning = 0;
        ControlRecords[0].pressed = 0;
        RaceMasterTask = nullptr;
        std::memset(RacerTable, 0, sizeof RacerTable);
        RaceMode = kRaceModeBeginner;
    }
    // Frames of 128 samples: the sound step, the device's pull.
    void Frames(int n) {
        for (int f = 0; f < n; ++f) {
            UpdateSound();
            soundtest::PullToneBlock(&out);
        }
    }
    // Only `effect`'s row of table 4 is heard.
    static void Audible(int32_t effect) {
        for (SeEntry& e : g_cheerRows) e = SeEntry{9, 10, 0, 0, 1, 0};
        g_cheerRows[effect & 0x3F] = SeEntry{5, 10, 0, 0, 1, 0};
    }
    // One press for the slot's racer (player 0's pad) after a quiet start;
    // the samples that followed.
    void Cheer(int slot, int32_t* cooldown) {
        StopAllSoundEffects();
        Frames(8);  // whatever was stopped fades out
        out.clear();
        ControlRecords[0].pressed = 0x4;
        ALR_StaminaStep(slot, cooldown);
        ControlRecords[0].pressed = 0;
        Frames(60);
    }

    const SeTable* savedOne = nullptr;
    const SeTable* savedFour = nullptr;
    std::vector<int16_t> pcm;
    std::vector<float> out;
    std::unique_ptr<pomutest::Creature> racers[kRaceSlots];
    Task master{};
    ObjectWork masterWork{};
    int32_t state = kRaceStateRunning;
};

TEST_F(RaceCheerSoundTest, EachSlotCheersWithItsOwnVoice) {
    const int32_t voices[4] = {0x4008, 0x4007, 0x4011, 0x4010};
    for (int slot = 0; slot < kRaceSlots; ++slot) {
        for (int v = 0; v < 4; ++v) {
            SCOPED_TRACE(testing::Message() << "slot " << slot << " row " << std::hex << voices[v]);
            Audible(voices[v]);
            racers[slot]->work.stamina = racers[slot]->work.staminaTarget = 20000;
            int32_t cooldown = 0;
            Cheer(slot, &cooldown);
            const size_t at = soundtest::FirstSound(out, 0);
            if (v == slot % 4) {
                ASSERT_LT(at, 4u * 128u);
                soundtest::ExpectToneOnceFrom(out, pcm, at);
            } else {
                EXPECT_EQ(at, out.size()) << "silent";
            }
        }
    }
}

TEST_F(RaceCheerSoundTest, TheVoiceIsRefusedWhereTheCheerIs) {
    Audible(0x4008);
    struct Case {
        const char* what;
        int32_t state;
        int32_t stamina;
        PomuBehaviorFn behaviour;
        int32_t cooldown;
        int32_t nextArea;
        bool heard;
    };
    const Case cases[] = {
        {"running", kRaceStateRunning, 20000, ALR_BhvRun, 0, kAreaRace, true},
        {"exhausted", kRaceStateRunning, 0, ALR_BhvRun, 0, kAreaRace, true},
        {"cooling down", kRaceStateRunning, 20000, ALR_BhvRun, 3, kAreaRace, false},
        {"goal run", kRaceStateRunning, 20000, ALR_BhvGoalRun, 0, kAreaRace, false},
        {"goal stop", kRaceStateRunning, 20000, ALR_BhvGoalStop, 0, kAreaRace, false},
        {"podium", kRaceStateRunning, 20000, ALR_BhvPodiumWin, 0, kAreaRace, false},
        {"countdown", kRaceStateCountdown, 20000, ALR_BhvRun, 0, kAreaRace, false},
        {"leaving the area", kRaceStateRunning, 20000, ALR_BhvRun, 0, kAreaRaceEntrance, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state = c.state;
        AL_NextArea = c.nextArea;
        AL_SetBehavior(&racers[0]->task, c.behaviour, -1);
        racers[0]->work.stamina = racers[0]->work.staminaTarget = c.stamina;
        int32_t cooldown = c.cooldown;
        Cheer(0, &cooldown);
        const size_t at = soundtest::FirstSound(out, 0);
        if (c.heard) {
            ASSERT_LT(at, 4u * 128u);
            soundtest::ExpectToneOnceFrom(out, pcm, at);
        } else {
            EXPECT_EQ(at, out.size()) << "silent";
        }
        AL_NextArea = kAreaRace;
    }
}

}  // namespace
