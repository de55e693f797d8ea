// The box's spring heard in the renderer's output: when its winding time runs
// out the box plays effect 4138 once; while an area change is pending it
// opens silently.
#include <gtest/gtest.h>

#include <vector>

#include "cri/adx/adxm.h"
#include "platform/crt.h"
#include "port/cri_smp_sound_output.h"
#include "port/sound_backend.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_toy/al_box.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/sound/sound.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/tone_bank.h"

namespace {

// Effect 0x102A (4138) plays cue 1 of slot 5; every other row of table 1
// plays from slot 9, which holds no sheet.
SeEntry g_boxSoundRows1[64];
const SeTable kBoxSoundTable1{64, g_boxSoundRows1};

class BoxSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        StartSoundFramework(nullptr, false, SoundOutput::None);
        ASSERT_TRUE(InitSoundBackend());
        InitSound();
        for (SeEntry& e : g_boxSoundRows1) e = SeEntry{9, 10, 0, 0, 1, 0};
        g_boxSoundRows1[0x2A] = SeEntry{5, 10, 0, 0, 1, 0};
        saved1_ = SoundEffectTables[1];
        SoundEffectTables[1] = &kBoxSoundTable1;
        pcm_ = soundtest::ToneRamp(2400, 89, 11000);
        const std::vector<uint8_t> bank = soundtest::ToneBank(pcm_);
        ASSERT_EQ(LoadSoundBankData(bank.data(), static_cast<uint32_t>(bank.size())), 1);
        ALW_ClearAll();
        CollisionResetAll();
        SoundListeners[0] = VxVector{0, 0, 0};
        fieldShape_ = {};
        fieldShape_.kind = kFieldTouch;
        fieldRecord_ = {};
        fieldRecord_.shapes = &fieldShape_;
        fieldRecord_.shapeCount = 1;
        fieldObject_ = {};
        fieldObject_.collision = &fieldRecord_;
        field_ = {};
        field_.objectWork = &fieldObject_;
        field_.parent = &owner_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        StopAllSoundEffects();
        SoundEffectTables[1] = saved1_;
        ExitSound();
        ExitSoundBackend();
        StopSoundFramework();
        ALW_ClearAll();
        CollisionResetAll();
        hooks_.Restore();
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    // Frames of 128 samples: the box's step, the sound step, the device's pull.
    void Frames(Task* box, int n) {
        for (int f = 0; f < n; ++f) {
            if (box != nullptr) box->exec(box);
            UpdateSound();
            soundtest::PullToneBlock(&out_);
        }
    }
    // One frame with a creature's touch field on the box.
    void Touch(Task* box) {
        CollisionRecord* r = box->objectWork->collision;
        for (CollisionHit& h : r->hits) h.ownShape = h.partnerShape = 0xFF;
        r->hits[0] = {0, 0, 0, &field_};
        Frames(box, 1);
    }
    const SeTable* saved1_ = nullptr;
    std::vector<int16_t> pcm_;
    std::vector<float> out_;
    CollisionShape fieldShape_{};
    CollisionRecord fieldRecord_{};
    ObjectWork fieldObject_{};
    Task field_{};
    Task owner_{};
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(BoxSoundTest, TheSpringIsHeardOnceWhenTheWindingEndsAndNotWhileTheAreaChanges) {
    struct Case {
        int32_t next;  // the area the garden is going to
        bool heard;
    } cases[] = {{kAreaNeutralGarden, true}, {kAreaHeroGarden, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard ? "steady" : "changing");
        AL_CurrentArea = kAreaNeutralGarden;
        AL_NextArea = c.next;
        StopAllSoundEffects();
        Frames(nullptr, 8);  // whatever was stopped fades out
        out_.clear();
        const VxVector at = {0.0f, 0.0f, 0.0f};
        Task* box = ALO_CreateBox(&at);
        ASSERT_NE(box, nullptr);
        crt::srand(3);
        Touch(box);
        ASSERT_EQ(box->objectWork->action, kBoxWinding);
        const int winding = box->objectWork->spare;  // 30 to 150 frames
        ASSERT_GE(winding, 30);
        ASSERT_LE(winding, 150);
        Frames(box, winding - 1);
        EXPECT_EQ(soundtest::FirstSound(out_), out_.size()) << "silent while it winds";
        const size_t opened = out_.size();
        Frames(box, 60);
        EXPECT_EQ(box->objectWork->action, kBoxOpening);
        const size_t at0 = soundtest::FirstSound(out_, opened);
        if (c.heard) {
            ASSERT_LT(at0, opened + 4u * 128u);
            soundtest::ExpectToneOnceFrom(out_, pcm_, at0);
        } else {
            EXPECT_EQ(at0, out_.size()) << "silent";
        }
        FreeTask(box);
    }
}

}  // namespace
