// The karate drummers' roll heard in the renderer's output: effect 3 sounds
// once when the beat frame first lies between 29 and 30 and once more when it
// first lies between 31 and 32 (a second channel, so both beats sound), and
// nothing sounds through the menus, the speed-up and the wait before it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cri/adx/adxm.h"
#include "port/cri_smp_sound_output.h"
#include "port/sound_backend.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/pomu/stg_karate/karate_main.h"
#include "src/pomu/stg_karate/karate_props.h"
#include "src/sound/sound.h"
#include "tests/support/tone_bank.h"
#include "tests/support/tone_capture.h"

namespace {

// Effect 3 plays cue 1 of slot 5; every other row of table 0 plays from slot
// 9, which holds no sheet.
SeEntry g_drumRows[64];
const SeTable kDrumTable{64, g_drumRows};

class KarateDrumSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        ASSERT_NO_FATAL_FAILURE(soundtest::StartToneCapture(&pcm_));
        for (SeEntry& e : g_drumRows) e = SeEntry{9, 10, 0, 0, 1, 0};
        g_drumRows[3] = SeEntry{5, 10, 0, 0, 1, 0};
        saved_ = SoundEffectTables[0];
        SoundEffectTables[0] = &kDrumTable;
        flowTask_.objectWork = &flowObject_;
        flow_ = KarateMainWork{};
        KarateMain = &flow_;
        KarateMainTask = &flowTask_;
        manager_ = CreateKarateDrummerMgr();
        ASSERT_NE(manager_, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        KarateMain = nullptr;
        KarateMainTask = nullptr;
        StopAllSoundEffects();
        SoundEffectTables[0] = saved_;
        soundtest::StopToneCapture();
    }
    // One frame: the drummers, the sound step, the device's pull of 128 samples.
    void Frame(int32_t flowState, int8_t scene = kKarateSceneNone) {
        flowObject_.action = uint8_t(flowState);
        flow_.sceneRequest = scene;
        ExecChildTasks(manager_);
        UpdateSound();
        soundtest::PullToneBlock(&out_);
    }
    const SeTable* saved_ = nullptr;
    std::vector<int16_t> pcm_;
    std::vector<float> out_;
    Task flowTask_{};
    ObjectWork flowObject_{};
    KarateMainWork flow_{};
    Task* manager_ = nullptr;
};

TEST_F(KarateDrumSoundTest, TheMenusAndTheWaitAreSilent) {
    for (int f = 0; f < 200; ++f) Frame(kKarateStateModeMenu);
    Frame(kKarateStateConfirm, kKarateSceneCourseConfirmed);
    for (int f = 0; f < 100; ++f) Frame(kKarateStatePrepare);
    EXPECT_EQ(KarateDrummerWorkOf(manager_->child)->beatFrame, 0.0f) << "waiting for the intro";
    EXPECT_EQ(soundtest::FirstSound(out_), out_.size());
}

TEST_F(KarateDrumSoundTest, TheRollBeatsBetweenTwentyNineAndThirtyAndBetweenThirtyOneAndThirtyTwo) {
    // Straight to the wait for the intro: beat 0, 0.3 a frame.
    for (Task* d = manager_->child;; d = d->next) {
        d->objectWork->nextAction = kKarateDrummerWaitIntro;
        KarateDrummerWorkOf(d)->beatFrame = 0.0f;
        KarateDrummerWorkOf(d)->beatSpeed = 0.3f;
        if (d->next == manager_->child) break;
    }
    Frame(kKarateStatePrepare);
    Frame(kKarateStateIntro);  // the roll starts; its first step is the next frame
    const size_t rollStart = out_.size();
    // The frames (from 1) on which the float sum of 0.3s first lies strictly
    // inside each window.
    int first = 0, second = 0;
    float beat = 0.0f;
    for (int k = 1; k < 200 && second == 0; ++k) {
        beat += 0.3f;
        if (first == 0 && beat > 29.0f && beat < 30.0f) first = k;
        if (beat > 31.0f && beat < 32.0f) second = k;
    }
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    for (int f = 0; f < 200; ++f) Frame(kKarateStateIntro);
    const std::vector<size_t> onsets = soundtest::Onsets(out_);
    ASSERT_EQ(onsets.size(), 2u);
    // Heard from the frame of the call on (within the device's latency), the
    // two the frames' distance apart.
    const size_t firstFrameStart = rollStart + size_t(first - 1) * 128;
    EXPECT_GE(onsets[0], firstFrameStart);
    EXPECT_LT(onsets[0], firstFrameStart + 4 * 128);
    EXPECT_EQ(onsets[1] - onsets[0], size_t(second - first) * 128);
    // Each is the tone (both one-motion drummers together), then silence.
    for (size_t at : onsets) {
        const float gain = out_[at] / (pcm_[0] / 32768.0f);
        ASSERT_GT(std::fabs(gain), 0.05f);
        for (size_t i = 0; i < pcm_.size(); ++i) ASSERT_NEAR(out_[at + i], gain * pcm_[i] / 32768.0f, 4e-4f) << i;
    }
    for (size_t i = onsets[1] + pcm_.size() + 256; i < out_.size(); ++i) ASSERT_NEAR(out_[i], 0.0f, 1e-6f) << i;
    EXPECT_FLOAT_EQ(KarateDrummerWorkOf(manager_->child)->beatFrame, 49.0f);
}

}  // namespace
