// A dance's music cue and a hum heard in the renderer's output: while the
// dance floor touches the dancer and its base motion runs, the cue sounds
// every 16 frames; the hum sounds every 221 frames; with an area change
// pending the dance is silent.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cri/adx/adxm.h"
#include "platform/crt.h"
#include "port/cri_smp_sound_output.h"
#include "port/sound_backend.h"
#include "port/vx_motionctl.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_show.h"
#include "src/pomu/pomu_mode.h"
#include "src/sound/sound.h"
#include "tests/support/pomu_behavior_scene.h"
#include "tests/support/tone_bank.h"

namespace {

// Effects 0x4009 (16393, the first dance's cue) and 0x607C (24700, the hum)
// play cue 1 of slot 5; every other row of tables 4 and 6 plays from slot 9,
// which holds no sheet.
SeEntry g_showRows4[64];
SeEntry g_showRows6[128];
const SeTable kShowTable4{64, g_showRows4};
const SeTable kShowTable6{128, g_showRows6};

class ShowSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartSoundFramework(nullptr, false, SoundOutput::None);
        ASSERT_TRUE(InitSoundBackend());
        InitSound();
        for (SeEntry& e : g_showRows4) e = SeEntry{9, 10, 0, 0, 1, 0};
        for (SeEntry& e : g_showRows6) e = SeEntry{9, 10, 0, 0, 1, 0};
        g_showRows4[0x09] = SeEntry{5, 10, 0, 0, 1, 0};
        g_showRows6[0x7C] = SeEntry{5, 10, 0, 0, 1, 0};
        saved4 = SoundEffectTables[4];
        saved6 = SoundEffectTables[6];
        SoundEffectTables[4] = &kShowTable4;
        SoundEffectTables[6] = &kShowTable6;
        pcm = soundtest::ToneRamp(900, 89, 11000);
        const std::vector<uint8_t> bank = soundtest::ToneBank(pcm);
        ASSERT_EQ(LoadSoundBankData(bank.data(), static_cast<uint32_t>(bank.size())), 1);
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        c = pomutest::MakeCreature();
        for (MotionTableEntry& e : table) e = MotionTableEntry{};
        InitMotionControl(&c->work.motion, table);
        SoundListeners[0] = VxVector{0, 0, 0};
        // The dance floor touches the dancer's shape 1.
        floorShape.kind = uint8_t(kFieldDanceFloor);  // a test may change it
        floorRecord.shapes = &floorShape;
        floorRecord.shapeCount = 1;
        floorObject.collision = &floorRecord;
        floor.objectWork = &floorObject;
        for (CollisionHit& h : record.hits) h.ownShape = h.partnerShape = 0xFF;
        record.hits[0] = {1, 0, 0, &floor};
        c->work.object.collision = &record;
    }
    void TearDown() override {
        c->work.object.collision = nullptr;
        StopAllSoundEffects();
        SoundEffectTables[4] = saved4;
        SoundEffectTables[6] = saved6;
        ExitSound();
        ExitSoundBackend();
        StopSoundFramework();
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    // Dance frames: the dance, the sound step, the device's pull of 128
    // samples.
    void Dance(int n, PomuBehaviorFn behavior = AL_BehaviorDance0) {
        for (int f = 0; f < n; ++f) {
            ASSERT_EQ(behavior(&c->task), kBehaviorContinue);
            UpdateSound();
            soundtest::PullToneBlock(&out);
        }
    }
    const SeTable* saved4 = nullptr;
    const SeTable* saved6 = nullptr;
    std::vector<int16_t> pcm;
    std::vector<float> out;
    MotionTableEntry table[400];
    std::unique_ptr<pomutest::Creature> c;
    CollisionShape floorShape{};
    CollisionRecord floorRecord{}, record{};
    ObjectWork floorObject{};
    Task floor{};
};

TEST_F(ShowSoundTest, TheCueSoundsEverySixteenFramesOfTheBaseMotion) {
    AL_SetBehavior(&c->task, AL_BehaviorDance0, -1);
    Dance(45);  // the first frame poses; the cue on the 16th and 32nd after it
    const size_t first = soundtest::FirstSound(out);
    ASSERT_LT(first, out.size());
    EXPECT_GE(first, 16u * 128u);
    EXPECT_LT(first, 18u * 128u);
    const size_t second = soundtest::FirstSound(out, first + pcm.size() + 256);
    EXPECT_EQ(second, first + 16u * 128u);
    const size_t third = soundtest::FirstSound(out, second + pcm.size() + 256);
    EXPECT_EQ(third, out.size());  // the third would come on the 48th frame after the first
}

TEST_F(ShowSoundTest, TheHumSoundsEveryTwoHundredAndTwentyOneFrames) {
    floorShape.kind = uint8_t(kFieldHum);
    AL_SetBehavior(&c->task, AL_BehaviorHum, -1);
    Dance(240, AL_BehaviorHum);  // the first frame poses; the hum on the next and 221 frames later
    const size_t first = soundtest::FirstSound(out);
    ASSERT_LT(first, out.size());
    EXPECT_GE(first, 1u * 128u);
    EXPECT_LT(first, 3u * 128u);
    const size_t second = soundtest::FirstSound(out, first + pcm.size() + 256);
    EXPECT_EQ(second, first + 221u * 128u);
    EXPECT_EQ(soundtest::FirstSound(out, second + pcm.size() + 256), out.size());
}

TEST_F(ShowSoundTest, APendingAreaChangeKeepsTheDanceSilent) {
    AL_NextArea = kAreaNeutralGarden + 1;
    AL_SetBehavior(&c->task, AL_BehaviorDance0, -1);
    Dance(50);
    EXPECT_EQ(soundtest::FirstSound(out), out.size());
}

}  // namespace
