// The garden creature's water and idle sounds heard in the renderer's output:
// falling into deep water sounds once, not at 2.0 under the level; the idle
// pose from a seated motion is silent, while the idle pose that calls out is
// heard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "cri/adx/adxm.h"
#include "platform/crt.h"
#include "port/cri_smp_sound_output.h"
#include "port/sound_backend.h"
#include "port/vx_motionctl.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_swim.h"
#include "src/pomu/pomu_mode.h"
#include "src/sound/sound.h"
#include "tests/support/pomu_behavior_scene.h"
#include "tests/support/tone_bank.h"

namespace {

// Effects 0x1020 (4128, falling in) and 0x601C (24604, the idle call) play
// cue 1 of slot 5; every other row of the two tables plays from slot 9,
// which holds no sheet.
SeEntry g_swimRows1[64];
SeEntry g_swimRows6[64];
const SeTable kSwimTable1{64, g_swimRows1};
const SeTable kSwimTable6{64, g_swimRows6};

class SwimSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartSoundFramework(nullptr, false, SoundOutput::None);
        ASSERT_TRUE(InitSoundBackend());
        InitSound();
        for (SeEntry& e : g_swimRows1) e = SeEntry{9, 10, 0, 0, 1, 0};
        for (SeEntry& e : g_swimRows6) e = SeEntry{9, 10, 0, 0, 1, 0};
        g_swimRows1[0x20] = SeEntry{5, 10, 0, 0, 1, 0};
        g_swimRows6[0x1C] = SeEntry{5, 10, 0, 0, 1, 0};
        saved1 = SoundEffectTables[1];
        saved6 = SoundEffectTables[6];
        SoundEffectTables[1] = &kSwimTable1;
        SoundEffectTables[6] = &kSwimTable6;
        pcm = soundtest::ToneRamp(2400, 97, 12000);
        const std::vector<uint8_t> bank = soundtest::ToneBank(pcm);
        ASSERT_EQ(LoadSoundBankData(bank.data(), static_cast<uint32_t>(bank.size())), 1);
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        c = pomutest::MakeCreature();
        c->move.gravity = -0.055f;
        for (MotionTableEntry& e : table) e = MotionTableEntry{};
        InitMotionControl(&c->work.motion, table);
        SoundListeners[0] = VxVector{0, 0, 0};
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[1] = saved1;
        SoundEffectTables[6] = saved6;
        ExitSound();
        ExitSoundBackend();
        StopSoundFramework();
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    // Frames of 128 samples: the game's step, the sound step, the device's pull.
    void Frames(int n, void (*each)(Task*)) {
        for (int f = 0; f < n; ++f) {
            if (each != nullptr) each(&c->task);
            SoundListeners[0] = c->work.object.pos;
            UpdateSound();
            soundtest::PullToneBlock(&out);
        }
    }
    size_t FirstSound(size_t from = 0) const { return soundtest::FirstSound(out, from); }
    void ExpectOnceFrom(size_t at) const { soundtest::ExpectToneOnceFrom(out, pcm, at); }
    const SeTable* saved1 = nullptr;
    const SeTable* saved6 = nullptr;
    std::vector<int16_t> pcm;
    std::vector<float> out;
    MotionTableEntry table[300];
    std::unique_ptr<pomutest::Creature> c;
};

void SwimSoundCheck(Task* task) { AL_CheckWater(task); }
void SwimSoundIdle(Task* task) { AL_BehaviorIdle(task); }

TEST_F(SwimSoundTest, FallingInSoundsOnceAndNotAtTwoUnderTheLevel) {
    AL_SetBehavior(&c->task, AL_BehaviorStand, -1);
    c->work.object.pos = {0.0f, -2.2f - 2.0f, 0.0f};
    Frames(40, SwimSoundCheck);
    EXPECT_EQ(FirstSound(), out.size()) << "silent at 2.0 under the level";
    out.clear();
    c->work.object.pos.y = -2.2f - 2.01f;
    Frames(60, SwimSoundCheck);  // deep water frame after frame
    const size_t at = FirstSound();
    ASSERT_LT(at, 4u * 128u);
    ExpectOnceFrom(at);
}

TEST_F(SwimSoundTest, IdleFromASeatedMotionIsSilentAndItsCallIsHeard) {
    // Seated (entry 2): the blend to 62 and no sound.
    SetMotionControl(&c->work.motion, 2);
    AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
    crt::srand(1);
    Frames(40, SwimSoundIdle);
    EXPECT_EQ(FirstSound(), out.size());
    // Standing, with a first draw below 0.15: the call.
    uint32_t seed = 1;
    for (; seed < 100000; ++seed) {
        crt::srand(seed);
        if (crt::rand() < 4915) break;  // 0.15 x 32,768 = 4,915.2
    }
    out.clear();
    SetMotionControl(&c->work.motion, 0);
    AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
    crt::srand(seed);
    Frames(40, SwimSoundIdle);
    const size_t at = FirstSound();
    ASSERT_LT(at, 4u * 128u);
    ExpectOnceFrom(at);
}

}  // namespace
