// The snores of a sleeper heard in the renderer's output: every 120 frames of
// a pose, with the style's chance, the style's first snore (chance 0.8) or its
// second; nothing while an area change is pending.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "cri/adx/adxm.h"
#include "platform/crt.h"
#include "port/cri_smp_sound_output.h"
#include "port/sound_backend.h"
#include "port/vx_motionctl.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_sleep.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/sound/sound.h"
#include "tests/support/pomu_behavior_scene.h"
#include "tests/support/tone_bank.h"

namespace {

// Effects 0x6008 (24584, the first style's first snore) and 0x600B (24587,
// the second style's) play cue 1 of slot 5; every other row of table 6 plays
// from slot 9, which holds no sheet.
SeEntry g_snoreRows6[64];
const SeTable kSnoreTable6{64, g_snoreRows6};

struct SnoreDraws {
    uint32_t x;
    float next() {
        x = x * 214013u + 2531011u;
        return float((x >> 16) & 0x7FFF) / 32768.0f;
    }
};

class SleepSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartSoundFramework(nullptr, false, SoundOutput::None);
        ASSERT_TRUE(InitSoundBackend());
        InitSound();
        for (SeEntry& e : g_snoreRows6) e = SeEntry{9, 10, 0, 0, 1, 0};
        g_snoreRows6[0x08] = SeEntry{5, 10, 0, 0, 1, 0};
        g_snoreRows6[0x0B] = SeEntry{5, 10, 0, 0, 1, 0};
        saved6 = SoundEffectTables[6];
        SoundEffectTables[6] = &kSnoreTable6;
        pcm = soundtest::ToneRamp(2400, 89, 11000);
        const std::vector<uint8_t> bank = soundtest::ToneBank(pcm);
        ASSERT_EQ(LoadSoundBankData(bank.data(), static_cast<uint32_t>(bank.size())), 1);
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        ALW_ClearAll();
        c = pomutest::MakeCreature();
        c->data.kind = 5;
        for (MotionTableEntry& e : table) e = MotionTableEntry{};
        InitMotionControl(&c->work.motion, table);
        SoundListeners[0] = VxVector{0, 0, 0};
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[6] = saved6;
        ExitSound();
        ExitSoundBackend();
        StopSoundFramework();
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    void Frames(int n) {
        for (int f = 0; f < n; ++f) {
            UpdateSound();
            soundtest::PullToneBlock(&out);
        }
    }
    const SeTable* saved6 = nullptr;
    std::vector<int16_t> pcm;
    std::vector<float> out;
    MotionTableEntry table[100];
    std::unique_ptr<pomutest::Creature> c;
};

TEST_F(SleepSoundTest, SnoresEvery120FramesByTheStyle) {
    struct Case {
        int32_t style;
        int32_t timer;  // the pose's count this frame
        bool steady;    // no area change pending
    };
    const Case cases[] = {{kSleepStyleFirst, 120, true},  {kSleepStyleSecond, 120, true},
                          {kSleepStyleFirst, 240, true},  {kSleepStyleFirst, 121, true},
                          {kSleepStyleFirst, 120, false}, {kSleepStyleSecond, 360, false}};
    int heardCount = 0;
    for (const Case& k : cases) {
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(testing::Message()
                         << "style " << k.style << " timer " << k.timer << " steady " << k.steady << " seed " << seed);
            StopAllSoundEffects();
            Frames(8);  // whatever was stopped fades out
            out.clear();
            AL_NextArea = k.steady ? AL_CurrentArea : kAreaHeroGarden;
            c->drive(308) = 9000;  // far from waking
            c->drive(310) = 9000;
            AL_SetBehavior(&c->task, AL_BehaviorSleep, -1);
            c->queue().mode = 3;
            c->queue().scratch = k.style;
            c->queue().timer = k.timer;
            crt::srand(seed);
            AL_BehaviorSleep(&c->task);
            Frames(60);
            // The chance, then the first snore with 0.8 (the only audible ones).
            SnoreDraws d{seed};
            const bool due = k.timer % 120 == 0;
            const float chance = k.style == kSleepStyleFirst ? 0.5f : 0.4f;
            const bool heard = k.steady && due && d.next() < chance && d.next() < 0.8f;
            const size_t at = soundtest::FirstSound(out, 0);
            if (heard) {
                ASSERT_LT(at, 4u * 128u);
                soundtest::ExpectToneOnceFrom(out, pcm, at);
                ++heardCount;
            } else {
                EXPECT_EQ(at, out.size()) << "silent";
            }
        }
    }
    EXPECT_GT(heardCount, 0);
    AL_NextArea = AL_CurrentArea;
}

}  // namespace
