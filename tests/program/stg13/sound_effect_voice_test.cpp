// Sound effects heard: effects the game plays on its channels reach the back
// end's cue players, and their samples come out of the renderer's output at the
// level and 3-D angle the channel asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cri/adx/adxm.h"
#include "cri/audio/au_object.h"
#include "cri/audio/au_player.h"
#include "cri/audio/au_voice_manager.h"
#include "port/cri_smp_sound_output.h"
#include "port/qtx_datadll.h"
#include "port/sound_backend.h"
#include "src/sound/sound.h"
#include "src/stg13/stg13.h"
#include "support/cri_report_capture.h"
#include "support/game_dir.h"
#include "tests/support/tone_bank.h"
#include "tools/fixture/sample_stage13.h"
#include "tools/fixture/sample_stage13_truck.h"
#include "tools/fixture/sound_writer.h"

namespace {

constexpr double kSoundEffectVoicePi = 3.14159265358979323846;

// The four speaker levels (-120, -30, 30, 120 degrees) of an angle and spread,
// worked out from the pan law as written: the neighbouring pair's cosine and
// sine over a quarter turn, then spread between the even share 0.5 and them.
std::vector<double> SpeakerLevels(double angle, double spread) {
    const double speakers[4] = {-120, -30, 30, 120};
    double a = std::fmod(angle, 360.0);
    if (a < -180) a += 360;
    if (a > 180) a -= 360;
    if (spread < 0) {
        spread = -spread;
        a += 180;
        if (a > 180) a -= 360;
    }
    double direction[4] = {0, 0, 0, 0};
    int first = -1;
    for (int i = 0; i < 3; ++i)
        if (speakers[i] <= a && a < speakers[i + 1]) first = i;
    double from = 0, half = 0;
    int second = 0;
    if (first >= 0) {
        second = first + 1;
        from = a - speakers[first];
        half = (speakers[second] - speakers[first]) / 2;
    } else {
        first = 3;
        second = 0;
        from = std::fmod(a - speakers[3] + 360.0, 360.0);
        half = (speakers[0] - speakers[3] + 360) / 2;
    }
    const double x = std::clamp((from - half) / half * 90.0, -90.0, 90.0);
    const double t = (x + 90) / 180 * kSoundEffectVoicePi / 2;
    direction[first] = std::cos(t);
    direction[second] = std::sin(t);
    std::vector<double> out(4);
    for (int i = 0; i < 4; ++i) out[i] = 0.5 * (1 - spread) + spread * direction[i];
    return out;
}

// Effect 0x0001 plays cue 1 of slot 5 at the row's volume (the table is ours).
SeEntry g_rows[2] = {{5, 10, 0, 0, 1, 0}, {5, 10, 0, 0, 1, 0}};
const SeTable kTable{2, g_rows};

// Output in the device's 5.1 order; the four speakers are at 0 (-30), 1 (30),
// 4 (-120) and 5 (120).
constexpr int kSpeakerColumn[4] = {4, 0, 1, 5};

class SoundEffectVoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartSoundFramework(nullptr, false, SoundOutput::None);
        ASSERT_TRUE(InitSoundBackend());
        InitSound();
        SoundEffectTables[0] = &kTable;
        SoundListeners[0] = VxVector{0, 0, 0};
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[0] = nullptr;
        ExitSound();
        ExitSoundBackend();
        EXPECT_EQ(SoundBackendBlocksLeftAtExit(), 0);
        StopSoundFramework();
    }
    // Frames of 128 samples: the game's sound step, then the device's pull.
    void Frames(int n, const std::function<void(int)>& each = nullptr) {
        std::vector<float> block(6 * 128);
        for (int f = 0; f < n; ++f) {
            if (each) each(frame);
            UpdateSound();
            std::fill(block.begin(), block.end(), 0.0f);
            SoundBackendOutput()->Mix(block.data(), 128, 6);
            out.insert(out.end(), block.begin(), block.end());
            ++frame;
        }
    }
    size_t Samples() const { return out.size() / 6; }
    float At(size_t sample, int column) const { return out[6 * sample + column]; }
    size_t FirstSound() const {
        size_t i = 0;
        while (i < Samples() &&
               std::fabs(At(i, 0)) + std::fabs(At(i, 1)) + std::fabs(At(i, 4)) + std::fabs(At(i, 5)) <= 1e-6f)
            ++i;
        return i;
    }
    std::vector<float> out;
    int frame = 0;
};

TEST_F(SoundEffectVoiceTest, AnEffectComesOutAtItsLevelAndAngle) {
    const std::vector<int16_t> pcm = soundtest::ToneRamp(2400, 97, 12000);
    const std::vector<uint8_t> bank = soundtest::ToneBank(pcm);
    ASSERT_EQ(LoadSoundBankData(bank.data(), static_cast<uint32_t>(bank.size())), 1);
    struct Case {
        int32_t volume;  // the effect's volume offset (0: the row's, here 0 = full)
        int32_t pan;     // -128 to 127; the angle is pan x 90 / 128
        double gain;
    } cases[] = {{0, 0, 1.0}, {100, 64, 100.0 / 127.0}, {127, -128, 1.0}, {40, 127, 40.0 / 127.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        out.clear();
        const uint8_t channel = PlaySoundEffect(0x0001, 0, 0, c.volume);
        ASSERT_NE(channel, kSoundRefused);
        SetSoundEffectPan(c.pan, 0x0001, 0);
        Frames(30);
        const double angle = c.pan * 90.0 / 128.0;
        const std::vector<double> level = SpeakerLevels(angle, std::fabs(angle) / 90.0);
        const size_t at = FirstSound();
        ASSERT_LE(at + pcm.size(), Samples());
        for (size_t i = 0; i < pcm.size(); ++i) {
            for (int k = 0; k < 4; ++k)
                ASSERT_NEAR(At(at + i, kSpeakerColumn[k]), level[k] * c.gain * pcm[i] / 32768.0, 1e-4) << i << " " << k;
        }
        for (size_t i = at + pcm.size(); i < Samples(); ++i) ASSERT_NEAR(At(i, 1), 0.0f, 1e-6) << i;
        StopAllSoundEffects();
        Frames(2);
    }
    // The law itself at the points the engine's own description gives.
    EXPECT_NEAR(SpeakerLevels(30, 1)[2], 1.0, 1e-9);
    EXPECT_NEAR(SpeakerLevels(180, 1)[0], std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(SpeakerLevels(180, 1)[3], std::sqrt(0.5), 1e-9);
}

TEST_F(SoundEffectVoiceTest, StoppedAndTimedEffectsEndAndOneShotsPlayOut) {
    // 24,000 samples outlast a one-shot's 120 channel frames (15,360 samples here).
    const std::vector<int16_t> pcm = soundtest::ToneRamp(24000, 97, 12000);
    const std::vector<uint8_t> bank = soundtest::ToneBank(pcm);
    ASSERT_EQ(LoadSoundBankData(bank.data(), static_cast<uint32_t>(bank.size())), 1);
    CriReportCapture capture;
    enum Kind { OneShot, Timed, Stopped };
    for (Kind kind : {OneShot, Timed, Stopped}) {
        SCOPED_TRACE(kind);
        out.clear();
        frame = 0;
        uint8_t channel = kSoundRefused;
        if (kind == OneShot) channel = PlaySoundEffect(0x0001, 0, 0, 127);
        if (kind == Timed) channel = PlaySoundEffectTimed(0x0001, 0x51, 0, 127, 20);
        if (kind == Stopped) channel = HoldSoundEffect(0x0001, 0x52, 127);
        ASSERT_NE(channel, kSoundRefused);
        Frames(200, [&](int f) {
            if (kind == Stopped && f == 20) StopSoundEffect(0x52, 0x0001);
        });
        EXPECT_EQ(BusySoundChannels(), 0);
        const size_t at = FirstSound();
        ASSERT_LT(at, 4u * 128u);
        if (kind == OneShot) {
            ASSERT_LE(at + pcm.size(), Samples());
            for (size_t i = 0; i < pcm.size(); ++i) ASSERT_NEAR(At(at + i, 1), 0.5 * pcm[i] / 32768.0, 1e-4) << i;
            // The render side's returns all found room in the voice's joint.
            for (const std::string& report : capture.reports)
                EXPECT_EQ(report.find("W2009021218"), std::string::npos) << report;
        } else {
            // Sounding up to the stop, silent a few blocks after it.
            for (size_t i = 0; i < 16 * 128; ++i) ASSERT_NEAR(At(at + i, 1), 0.5 * pcm[i] / 32768.0, 1e-4) << i;
            for (size_t i = 30 * 128; i < Samples(); ++i) ASSERT_NEAR(At(i, 1), 0.0f, 1e-6) << i;
        }
    }
}

TEST_F(SoundEffectVoiceTest, AStalledOutputCannotHoldTheBackEndsWaits) {
    const std::vector<int16_t> pcm = soundtest::ToneRamp(48000, 97, 12000);
    const std::vector<uint8_t> bank = soundtest::ToneBank(pcm);
    ASSERT_EQ(LoadSoundBankData(bank.data(), static_cast<uint32_t>(bank.size())), 1);
    ASSERT_NE(PlaySoundEffect(0x0001, 0, 0, 127), kSoundRefused);
    Frames(4);
    int32_t err = 0;
    ASSERT_EQ(SoundBackendObject()->IsBusy(&err), 1);
    // The output renders nothing from here on: every wait ends at its bound.
    SoundBackendOutput()->Stop();
    SetSoundBackendWaitBound(50);
    criAuObj_SetWaitBound(50);
    criAuPlayer_SetWaitBound(50);
    criAuVoiceManager_SetWaitBound(50);
    {
        CriReportCapture capture;
        // A new sheet into the slot in use: the busy wait, then the detach's wait.
        EXPECT_EQ(LoadSoundBankData(bank.data(), static_cast<uint32_t>(bank.size())), 1);
        bool said = false;
        for (const std::string& line : capture.debug) said |= line.find("still busy") != std::string::npos;
        EXPECT_TRUE(said);
        EXPECT_EQ(SoundBackendObject()->GetNumActiveVoices(&err), 0);
        ASSERT_NE(PlaySoundEffect(0x0001, 0, 0, 127), kSoundRefused);
        UpdateSound();
        UpdateSound();
        EXPECT_EQ(SoundBackendObject()->IsBusy(&err), 1);
        // Shut-down waits as well, and still gives every block back.
        StopAllSoundEffects();
        ExitSoundBackend();
        EXPECT_EQ(SoundBackendBlocksLeftAtExit(), 0);
    }
    SetSoundBackendWaitBound(2000);
    criAuObj_SetWaitBound(2000);
    criAuPlayer_SetWaitBound(2000);
    criAuVoiceManager_SetWaitBound(2000);
    ASSERT_TRUE(InitSoundBackend());  // for the fixture's own shut-down
}

TEST_F(SoundEffectVoiceTest, StageZeroPlaysItsToneFromTheSampleTree) {
    EnterSampleGameDir();
    LoadDataModule();
    const SeTable* table = StageSoundEffectTable(0);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->count, 2u);
    LoadStageSoundBank("b04_test.mlt", table);
    ASSERT_NE(PlaySoundEffect(0x0001, 0, 0, 0), kSoundRefused);
    Frames(200);
    std::vector<float> tone;
    fixture::SampleStageTone(&tone);
    ASSERT_EQ(tone.size(), 24000u);
    // The tone opens on a silent sample: its start is that far before the first sound.
    size_t toneFirst = 0;
    while (toneFirst < tone.size() && std::fabs(tone[toneFirst]) <= 1e-6f) ++toneFirst;
    ASSERT_GE(FirstSound(), toneFirst);
    const size_t at = FirstSound() - toneFirst;
    ASSERT_LE(at + tone.size(), Samples());
    // Ahead at the full level: half of it on each of the four speakers.
    for (size_t i = 0; i < tone.size(); ++i) {
        for (int k = 0; k < 4; ++k) ASSERT_NEAR(At(at + i, kSpeakerColumn[k]), 0.5 * tone[i], 1e-4) << i << " " << k;
    }
    // Effects past the table's rows are refused.
    EXPECT_EQ(PlaySoundEffect(0x0002, 0, 0, 0), kSoundRefused);
    ReleaseDataModule();
}

// The truck's crash (stage 13's effect 13) sounds in the sample tree: the
// stage's bank holds its cue, and its samples come out whole, half of them on
// each of the four speakers (no position: ahead at the full level).
TEST_F(SoundEffectVoiceTest, StageThirteenPlaysTheTrucksCrashFromTheSampleTree) {
    EnterSampleGameDir();
    LoadDataModule();
    LoadStageSoundBank(fixture::kStage13Bank, Stg13SeTable());
    SoundEffectTables[0] = Stg13SeTable();
    ASSERT_NE(PlaySoundEffect(13, 0, 0, 0), kSoundRefused);
    Frames(200);
    std::vector<float> crash;
    fixture::SampleStage13CrashSound(&crash);
    ASSERT_EQ(crash.size(), 19200u);
    size_t crashFirst = 0;
    while (crashFirst < crash.size() && std::fabs(crash[crashFirst]) <= 1e-6f) ++crashFirst;
    ASSERT_LT(FirstSound(), Samples()) << "the crash is heard";
    ASSERT_GE(FirstSound(), crashFirst);
    const size_t at = FirstSound() - crashFirst;
    ASSERT_LE(at + crash.size(), Samples());
    for (size_t i = 0; i < crash.size(); ++i) {
        for (int k = 0; k < 4; ++k) ASSERT_NEAR(At(at + i, kSpeakerColumn[k]), 0.5 * crash[i], 1e-4) << i << " " << k;
    }
    // And nothing after it.
    for (size_t i = at + crash.size(); i < Samples(); ++i) ASSERT_NEAR(At(i, 0), 0.0f, 1e-6f) << i;
    ReleaseDataModule();
}

// The stage's other sounds come from the sample tree's bank too: the truck's
// landing and engine, a car's engine, the siren and (second cue sheet) the
// wind each sound when played; without its cue an effect stays silent.
TEST_F(SoundEffectVoiceTest, StageThirteenSoundsEveryEffectItsObjectsPlayFromTheSampleTree) {
    EnterSampleGameDir();
    LoadDataModule();
    LoadStageSoundBank(fixture::kStage13Bank, Stg13SeTable());
    SoundEffectTables[0] = Stg13SeTable();
    for (int32_t effect : {7, 9, 10, 12, 16}) {
        SCOPED_TRACE(effect);
        StopAllSoundEffects();
        Frames(20);
        out.clear();
        ASSERT_NE(PlaySoundEffect(effect, 0, 0, 0), kSoundRefused);
        Frames(60);
        EXPECT_LT(FirstSound(), Samples()) << "the effect is heard";
    }
    // Cue 11 of the first sheet is not in the sample's bank: nothing is heard.
    StopAllSoundEffects();
    Frames(20);
    out.clear();
    PlaySoundEffect(11, 0, 0, 0);
    Frames(60);
    EXPECT_EQ(FirstSound(), Samples());
    ReleaseDataModule();
}

}  // namespace
