// The egg heard in the renderer's output: the crack (effect 4112) sounds once
// in the frame of the last wobble, when the egg opens, and not at all while an
// area change is pending.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cri/adx/adxm.h"
#include "platform/crt.h"
#include "port/cri_smp_sound_output.h"
#include "port/sound_backend.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/pomu/al_egg.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/sound/sound.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/tone_bank.h"

namespace {

// Effect 0x1010 (4112, the crack) plays cue 1 of slot 5; every other row of
// table 1 plays from slot 9, which holds no sheet.
SeEntry g_eggRows1[64];
const SeTable kEggTable1{64, g_eggRows1};

class EggSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        StartSoundFramework(nullptr, false, SoundOutput::None);
        ASSERT_TRUE(InitSoundBackend());
        InitSound();
        for (SeEntry& e : g_eggRows1) e = SeEntry{9, 10, 0, 0, 1, 0};
        g_eggRows1[0x10] = SeEntry{5, 10, 0, 0, 1, 0};
        saved1_ = SoundEffectTables[1];
        SoundEffectTables[1] = &kEggTable1;
        pcm_ = soundtest::ToneRamp(2400, 89, 11000);
        const std::vector<uint8_t> bank = soundtest::ToneBank(pcm_);
        ASSERT_EQ(LoadSoundBankData(bank.data(), static_cast<uint32_t>(bank.size())), 1);
        AL_GardenSelector = 0;
        std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
        AL_ClearItemList(kAlwHat);
        ALW_ClearAll();
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        SoundListeners[0] = VxVector{0, 0, 0};
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[1] = saved1_;
        ExitSound();
        ExitSoundBackend();
        StopSoundFramework();
        FreeAllTasks();
        SweepDeferredFree(1);
        ALW_ClearAll();
        PlayerObjectWorks[0] = nullptr;
        AL_CurrentArea = AL_NextArea = kAreaNone;
        hooks_.Restore();
    }
    // One frame: the egg's step, the sound step, the device's pull of 128
    // samples. With no ground the egg falls: the listener stays at it.
    void Frame(Task* egg) {
        SoundListeners[0] = egg->objectWork->pos;
        egg->exec(egg);
        UpdateSound();
        soundtest::PullToneBlock(&out_);
    }
    const SeTable* saved1_ = nullptr;
    std::vector<int16_t> pcm_;
    std::vector<float> out_;
    ObjectWork player_{};
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(EggSoundTest, TheCrackIsHeardOnceWhenTheEggOpensUnlessTheAreaChanges) {
    for (bool changing : {false, true}) {
        SCOPED_TRACE(changing);
        StopAllSoundEffects();
        out_.clear();
        AL_CurrentArea = kAreaNeutralGarden;
        AL_NextArea = changing ? kAreaLobby : kAreaNeutralGarden;
        crt::srand(5);
        const VxVector at = {0.0f, 0.0f, 0.0f};
        Task* egg = AL_CreateEgg(nullptr, nullptr, 0, &at, kEggFromSave);
        ASSERT_NE(egg, nullptr);
        AL_EggRecordOf(egg)->hatchTimer = -1;  // hatches by itself at once
        size_t opened = 0;
        for (int f = 0; f < 400 && opened == 0; ++f) {
            Frame(egg);
            if (egg->objectWork->action == kEggHatchA || egg->objectWork->action == kEggHatchB)
                opened = out_.size() - 128;
        }
        ASSERT_NE(opened, 0u);
        for (int f = 0; f < 60; ++f) {
            UpdateSound();
            soundtest::PullToneBlock(&out_);
        }
        const size_t first = soundtest::FirstSound(out_);
        if (changing) {
            EXPECT_EQ(first, out_.size()) << "silent";
        } else {
            // Nothing before the opening frame, the crack once from there.
            EXPECT_GE(first, opened);
            ASSERT_LT(first, opened + 4u * 128u);
            soundtest::ExpectToneOnceFrom(out_, pcm_, first);
        }
        FreeObjectTasks();
        ALW_ClearAll();
    }
}

}  // namespace
