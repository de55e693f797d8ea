// The reactions heard in the renderer's output: a startled creature cries out
// once (effect 24617 or 24685), an answered call is answered once (24601)
// seven times in ten, and nothing is heard while an area change is pending.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "cri/adx/adxm.h"
#include "platform/crt.h"
#include "port/cri_smp_sound_output.h"
#include "port/sound_backend.h"
#include "port/vx_motionctl.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_player_react.h"
#include "src/pomu/pomu_mode.h"
#include "src/sound/sound.h"
#include "tests/support/pomu_behavior_scene.h"
#include "tests/support/tone_bank.h"

namespace {

// Effects 0x6029, 0x606D (the startled cries) and 0x6019 (the answer) play
// cue 1 of slot 5; every other row of tables 1 and 6 plays from slot 9, which
// holds no sheet (the emotion icon's 4110 among them).
SeEntry g_reactRows1[128];
SeEntry g_reactRows6[128];
const SeTable kReactTable1{128, g_reactRows1};
const SeTable kReactTable6{128, g_reactRows6};

struct ReactSoundDraws {
    uint32_t x;
    float next() {
        x = x * 214013u + 2531011u;
        return float((x >> 16) & 0x7FFF) / 32768.0f;
    }
};

// A seed whose fifth draw is below 0.7 (or not): the call's draws are its
// first wait, the second motion, the second wait, the last wait and then the
// answer's chance.
uint32_t ReactSoundSeed(bool answers) {
    for (uint32_t s = 1;; ++s) {
        ReactSoundDraws d{s};
        for (int i = 0; i < 4; ++i) d.next();
        if ((d.next() < 0.7f) == answers) return s;
    }
}

class PlayerReactSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartSoundFramework(nullptr, false, SoundOutput::None);
        ASSERT_TRUE(InitSoundBackend());
        InitSound();
        for (SeEntry& e : g_reactRows1) e = SeEntry{9, 10, 0, 0, 1, 0};
        for (SeEntry& e : g_reactRows6) e = SeEntry{9, 10, 0, 0, 1, 0};
        for (int row : {0x29, 0x6D, 0x19}) g_reactRows6[row] = SeEntry{5, 10, 0, 0, 1, 0};
        saved1 = SoundEffectTables[1];
        saved6 = SoundEffectTables[6];
        SoundEffectTables[1] = &kReactTable1;
        SoundEffectTables[6] = &kReactTable6;
        pcm = soundtest::ToneRamp(2400, 89, 11000);
        const std::vector<uint8_t> bank = soundtest::ToneBank(pcm);
        ASSERT_EQ(LoadSoundBankData(bank.data(), static_cast<uint32_t>(bank.size())), 1);
        std::memset(static_cast<void*>(&playerObject), 0, sizeof playerObject);
        std::memset(static_cast<void*>(&playerTask), 0, sizeof playerTask);
        playerTask.objectWork = &playerObject;
        PlayerTasks[0] = &playerTask;
        PlayerObjectWorks[0] = &playerObject;
        c = pomutest::MakeCreature();
        c->data.kind = 5;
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
        PlayerTasks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    // Frames of 128 samples: the sound step, the device's pull.
    void Frames(int n) {
        for (int f = 0; f < n; ++f) {
            UpdateSound();
            soundtest::PullToneBlock(&out);
        }
    }
    void Quiet() {
        StopAllSoundEffects();
        Frames(8);  // whatever was stopped fades out
        out.clear();
    }
    const SeTable* saved1 = nullptr;
    const SeTable* saved6 = nullptr;
    std::vector<int16_t> pcm;
    std::vector<float> out;
    MotionTableEntry table[600];
    ObjectWork playerObject{};
    Task playerTask{};
    std::unique_ptr<pomutest::Creature> c;
};

TEST_F(PlayerReactSoundTest, AStartleCriesOutOnceWhileNoAreaChangeIsPending) {
    const struct {
        bool steady;
        uint32_t seed;
    } cases[] = {{true, 1}, {true, 2}, {true, 3}, {true, 4}, {false, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.steady << " " << k.seed);
        AL_CurrentArea = kAreaNeutralGarden;
        AL_NextArea = k.steady ? kAreaNeutralGarden : kAreaHeroGarden;
        Quiet();
        AL_SetBehavior(&c->task, AL_BehaviorStartled, kReactStartleFrames);
        crt::srand(k.seed);
        for (int i = 0; i < 30; ++i) {
            AL_BehaviorStartled(&c->task);
            Frames(2);
        }
        const size_t at = soundtest::FirstSound(out);
        if (k.steady) {
            ASSERT_LT(at, 4u * 128u);
            soundtest::ExpectToneOnceFrom(out, pcm, at);
        } else {
            EXPECT_EQ(at, out.size()) << "silent";
        }
    }
}

TEST_F(PlayerReactSoundTest, TheCallIsAnsweredOnceSevenTimesInTen) {
    AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
    playerObject.pos = {0.0f, 0.0f, 20.0f};  // straight ahead: no turning
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers);
        Quiet();
        AL_SetBehavior(&c->task, AL_BehaviorHearCall, -1);
        crt::srand(ReactSoundSeed(answers));
        // At most 59 + 79 frames of waiting before the answer.
        for (int i = 0; i < 150 && c->current() == AL_BehaviorHearCall; ++i) {
            AL_BehaviorHearCall(&c->task);
            Frames(1);
        }
        Frames(40);
        const size_t at = soundtest::FirstSound(out);
        if (answers) {
            ASSERT_LT(at, out.size());
            soundtest::ExpectToneOnceFrom(out, pcm, at);
        } else {
            EXPECT_EQ(at, out.size()) << "silent";
        }
    }
}

}  // namespace
