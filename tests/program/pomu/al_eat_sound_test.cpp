// The refusal of a fruit heard in the renderer's output: a creature whose
// taste refuses the fruit it holds calls out once (effect 24634); one that
// eats it is silent at that step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "cri/adx/adxm.h"
#include "platform/crt.h"
#include "port/cri_smp_sound_output.h"
#include "port/sound_backend.h"
#include "port/vx_motionctl.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_eat.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/sound/sound.h"
#include "tests/support/pomu_behavior_scene.h"
#include "tests/support/tone_bank.h"

namespace {

// Effect 0x603A (24634, the refusal) plays cue 1 of slot 5; every other row of
// tables 1 and 6 plays from slot 9, which holds no sheet.
SeEntry g_eatRows1[64];
SeEntry g_eatRows6[64];
const SeTable kEatTable1{64, g_eatRows1};
const SeTable kEatTable6{64, g_eatRows6};

// A fruit of our own: a task with an ObjectWork (its x angle the kind) and a
// registry entry of the fruit category.
struct EatSoundFruit {
    ObjectWork object{};
    MoveWork move{};
    Task task{};
    explicit EatSoundFruit(int32_t kind) {
        std::memset(static_cast<void*>(&move), 0, sizeof move);
        std::memset(static_cast<void*>(&task), 0, sizeof task);
        object.ang.x = kind;
        task.objectWork = &object;
        task.velocityWork = reinterpret_cast<PlayerVelocityWork*>(&move);
        ALW_Register(kAlwFruit, &task, kind, nullptr);
    }
};

class EatSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartSoundFramework(nullptr, false, SoundOutput::None);
        ASSERT_TRUE(InitSoundBackend());
        InitSound();
        for (SeEntry& e : g_eatRows1) e = SeEntry{9, 10, 0, 0, 1, 0};
        for (SeEntry& e : g_eatRows6) e = SeEntry{9, 10, 0, 0, 1, 0};
        g_eatRows6[0x3A] = SeEntry{5, 10, 0, 0, 1, 0};
        saved1 = SoundEffectTables[1];
        saved6 = SoundEffectTables[6];
        SoundEffectTables[1] = &kEatTable1;
        SoundEffectTables[6] = &kEatTable6;
        pcm = soundtest::ToneRamp(2400, 89, 11000);
        const std::vector<uint8_t> bank = soundtest::ToneBank(pcm);
        ASSERT_EQ(LoadSoundBankData(bank.data(), static_cast<uint32_t>(bank.size())), 1);
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        ALW_ClearAll();
        c = pomutest::MakeCreature();
        c->data.kind = 5;
        ALW_Register(kAlwPomu, &c->task, 0, nullptr);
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
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    // Frames of 128 samples: the sound step, the device's pull.
    void Frames(int n) {
        for (int f = 0; f < n; ++f) {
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
    MotionTableEntry table[500];
    std::unique_ptr<pomutest::Creature> c;
};

TEST_F(EatSoundTest, ARefusedFruitIsHeardOnceAnEatenOneIsSilent) {
    struct Case {
        int32_t fruit;
        int8_t taste;
        bool heard;
    };
    const Case cases[] = {{7, 2, true}, {7, 0, false}, {8, 5, true}, {8, 1, false}, {9, 3, true}, {9, 2, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << k.fruit << " taste " << int(k.taste));
        StopAllSoundEffects();
        Frames(8);  // whatever was stopped fades out
        out.clear();
        EatSoundFruit f(k.fruit);
        AL_HoldObject(&c->task, &f.task);
        c->data.emotion.traits[0] = k.taste;
        AL_SetBehavior(&c->task, AL_BehaviorEatFruit, -1);
        crt::srand(1);
        AL_BehaviorEatFruit(&c->task);  // starts its first motion
        c->work.motion.flags = kMotionCtlEnded;
        AL_BehaviorEatFruit(&c->task);  // the motion ended: the refusal test
        Frames(60);
        const size_t at = FirstSound();
        if (k.heard) {
            ASSERT_LT(at, 4u * 128u);
            ExpectOnceFrom(at);
        } else {
            EXPECT_EQ(at, out.size()) << "silent";
        }
        ALW_ClearLink(&c->task);
        ALW_Unregister(&f.task);
    }
}

}  // namespace
