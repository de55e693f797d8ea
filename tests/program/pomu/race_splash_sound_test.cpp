// A racer's splash heard in the renderer's output: entering a water section
// of its course calls the splash (effect 4128) once; staying in the water,
// leaving it and a pending area change are silent, and entering again is heard
// again.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cri/adx/adxm.h"
#include "port/cri_smp_sound_output.h"
#include "port/sound_backend.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_ground.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_race/race_pomu.h"
#include "src/sound/sound.h"
#include "tests/support/pomu_behavior_scene.h"
#include "tests/support/tone_bank.h"

namespace {

// Effect 0x1020 (4128, the splash) plays cue 1 of slot 5; every other row of
// table 1 plays from slot 9, which holds no sheet.
SeEntry g_splashRows[64];
const SeTable kSplashTable{64, g_splashRows};

class RaceSplashSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartSoundFramework(nullptr, false, SoundOutput::None);
        ASSERT_TRUE(InitSoundBackend());
        InitSound();
        for (SeEntry& e : g_splashRows) e = SeEntry{9, 10, 0, 0, 1, 0};
        g_splashRows[0x20] = SeEntry{5, 10, 0, 0, 1, 0};
        saved = SoundEffectTables[1];
        SoundEffectTables[1] = &kSplashTable;
        pcm = soundtest::ToneRamp(2400, 89, 11000);
        const std::vector<uint8_t> bank = soundtest::ToneBank(pcm);
        ASSERT_EQ(LoadSoundBankData(bank.data(), static_cast<uint32_t>(bank.size())), 1);
        ResetGardenStandIns();
        AL_CurrentArea = AL_NextArea = kAreaRace;
        ALW_GardenRunning = 1;
        // Jewel group 9, course 0: course kind 9, whose first water section
        // lies at -30 around progress 6.
        RaceMode = kRaceModeJewel;
        RaceGroup = 9;
        RaceCourseIndex = 0;
        c = pomutest::MakeCreature();
        c->work.groundMode = kGroundRaceCourse;
        c->work.courseProgress = 6.0f;
        c->work.stamina = c->work.staminaTarget = 10000;
        AL_SetBehavior(&c->task, ALR_BhvRun, -1);
        SoundListeners[0] = VxVector{0.0f, -31.6f, 0.0f};  // beside the racer
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[1] = saved;
        ExitSound();
        ExitSoundBackend();
        StopSoundFramework();
        AL_CurrentArea = AL_NextArea = kAreaNone;
        ALW_GardenRunning = 0;
    }
    // Frames of 128 samples: the sound step, the device's pull.
    void Frames(int n) {
        for (int f = 0; f < n; ++f) {
            UpdateSound();
            soundtest::PullToneBlock(&out);
        }
    }
    const SeTable* saved = nullptr;
    std::vector<int16_t> pcm;
    std::vector<float> out;
    std::unique_ptr<pomutest::Creature> c;
};

TEST_F(RaceSplashSoundTest, EnteringTheWaterIsHeardOnceAStay) {
    ASSERT_NE(ALR_GetCourse(), nullptr);
    struct Step {
        const char* what;
        float y;  // in the water below -31.5
        int32_t nextArea;
        bool heard;
    };
    const Step steps[] = {
        {"just above", -31.4f, kAreaRace, false},   {"enters", -31.6f, kAreaRace, true},
        {"stays deeper", -35.0f, kAreaRace, false}, {"stays", -31.6f, kAreaRace, false},
        {"out", -20.0f, kAreaRace, false},          {"in again", -33.0f, kAreaRace, true},
        {"out again", -20.0f, kAreaRace, false},    {"in, leaving the area", -33.0f, kAreaRaceEntrance, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        StopAllSoundEffects();
        Frames(8);  // whatever was stopped fades out
        out.clear();
        AL_NextArea = s.nextArea;
        c->work.object.pos = {0.0f, s.y, 0.0f};
        const int32_t inWater = ALR_CheckWater(&c->task);
        if (inWater == 0) AL_SetBehavior(&c->task, ALR_BhvRun, -1);  // as the swim hands back on land
        Frames(60);
        const size_t at = soundtest::FirstSound(out, 0);
        if (s.heard) {
            ASSERT_LT(at, 4u * 128u);
            soundtest::ExpectToneOnceFrom(out, pcm, at);
        } else {
            EXPECT_EQ(at, out.size()) << "silent";
        }
    }
}

}  // namespace
