// Music, jingles and voices of the stream layer, heard through the output: the
// tracks decode to a constant level here, so every level shows in the samples.
#include "src/sound/adx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "cri/adx/adxm.h"
#include "cri/adx/adxt_decoder.h"
#include "port/app_shell.h"
#include "port/qtx_sound.h"
#include "src/figure/brakkon/brakkon_versus.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"
#include "tools/fixture/adx_encoder.h"
#include "tools/fixture/sound_writer.h"

namespace {

constexpr float kLevel = 0.5f;

// Writes kLevel on every channel for the header's total (without end when the
// player loops the stream), taking all input.
class ConstantDecoder final : public AdxtDecoder {
public:
    explicit ConstantDecoder(const AdxtStreamHeader& h) : header_(h) {}
    int32_t Decode(SJ input, float* const* out, int32_t frames, bool* ended) override {
        SjChunk chunk;
        for (SJ_GetChunk(input, 1, kSjAll, &chunk); chunk.length > 0; SJ_GetChunk(input, 1, kSjAll, &chunk))
            SJ_PutChunk(input, 0, &chunk);
        const int64_t left = header_.loop ? int64_t{frames} : header_.total_samples - done_;
        int32_t n = static_cast<int32_t>(std::min<int64_t>(frames, left));
        for (int32_t c = 0; c < header_.channels; ++c)
            for (int32_t i = 0; i < n; ++i) out[c][i] = kLevel;
        done_ += n;
        *ended = !header_.loop && done_ >= header_.total_samples;
        return n;
    }

private:
    AdxtStreamHeader header_;
    int64_t done_ = 0;
};

std::unique_ptr<AdxtDecoder> MakeConstant(const AdxtStreamHeader& h) { return std::make_unique<ConstantDecoder>(h); }

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The level a 0.1 dB value gives, computed on its own.
float Amplitude(int32_t tenthsDb) { return kLevel * static_cast<float>(std::pow(10.0, tenthsDb / 200.0)); }

class AdxTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnterSampleGameDir();
        InstallAllocatorTable();
        WriteFile("resource/gd_PC/ADX/two_sec.adx", fixture::MakeAdxStream(2, 48000, 96000));
        WriteFile("resource/gd_PC/ADX/jingle.adx", fixture::MakeAdxStream(2, 48000, 24000));
        StartSoundFramework(nullptr, false, SoundOutput::None);
        InitSoundPlayerTable(QTXSoundPlayerTable::GetInstance(), nullptr, nullptr);
        ADXT_SetDecoderFactory(AdxtCodec::Adx, MakeConstant);
        InitSound();
        VoiceLanguage = 0;
        CreateAdxTask();
        ASSERT_NE(AdxTask, nullptr);
    }
    void TearDown() override {
        if (AdxTask) FreeTask(AdxTask);
        ReleaseSoundPlayerTable(QTXSoundPlayerTable::GetInstance());
        ADXT_SetDecoderFactory(AdxtCodec::Adx, nullptr);
        ExitSound();
        SweepDeferredFree(1);
        MiniEventPending = 0;
        SoundMonoOutput = 0;
        VoiceArchiveLanguage = 0xFF;
        VoiceLanguage = 0;
    }
    // One game frame: the player manager, the stream task, then one output block.
    float Frame() {
        QTXSoundPlayerTable::GetInstance()->Step();
        ADX_TaskLoop(AdxTask);
        return Render();
    }
    // One game frame as Frame(), giving every left sample of its output block.
    static std::vector<float> FrameLeft() {
        QTXSoundPlayerTable::GetInstance()->Step();
        ADX_TaskLoop(AdxTask);
        std::vector<float> out(128 * 2), left(128);
        ADXT_RenderOutput(out.data(), 128, 2);
        for (int i = 0; i < 128; ++i) left[i] = out[2 * i];
        return left;
    }
    // One 128-sample block; the first left sample.
    static float Render() {
        std::vector<float> out(128 * 2);
        ADXT_RenderOutput(out.data(), 128, 2);
        return out[0];
    }
    void StartTrack(const char* name) {
        SetBgm(name);
        PlayBgm();
        for (int i = 0; i < kBgmStartDelay; ++i) Frame();
    }
};

TEST_F(AdxTest, PlayBgmStartsThePendingTrackFiveFramesLater) {
    EXPECT_EQ(GetBgmStatus(), -1);
    SetBgm("two_sec.adx");
    PlayBgm();
    EXPECT_TRUE(BgmPlaying());
    for (int i = 1; i < kBgmStartDelay; ++i) {
        EXPECT_EQ(Frame(), 0.0f) << i;
        EXPECT_EQ(GetBgmStatus(), -1) << i;
    }
    EXPECT_FLOAT_EQ(Frame(), kLevel);
    int32_t status = GetBgmStatus();
    EXPECT_TRUE(status == 2 || status == 3) << status;
    EXPECT_EQ(GetStreamPlayer(kStreamSlotMusic)->Name(), "two_sec.adx");
}

TEST_F(AdxTest, StatusFollowsTheTrackToItsEndAndStop) {
    StartTrack("two_sec.adx");
    // The start frame rendered one block; the track's 96,000 samples end on time.
    int64_t samples = 128;
    while (GetBgmStatus() != 5 && samples < 200000) {
        int32_t s = GetBgmStatus();
        ASSERT_TRUE(s == 2 || s == 3) << s << " at " << samples;
        QTXSoundPlayerTable::GetInstance()->Step();
        Render();
        samples += 128;
    }
    EXPECT_EQ(samples, 96000);
    EXPECT_EQ(Render(), 0.0f);
    StopBgm();
    EXPECT_EQ(GetBgmStatus(), 0);
    EXPECT_FALSE(BgmPlaying());
}

// A track whose header carries a loop block plays on over its loop without a
// silent frame and without ending; a track without the block ends (above), and
// so does a jingle with one.
TEST_F(AdxTest, ALoopedTrackPlaysOnOverItsLoopWithoutASilentSample) {
    fixture::AdxOptions looped;
    looped.loop = true;
    looped.loopEnd = 4799;
    const std::vector<uint8_t> track = fixture::EncodeAdx({std::vector<float>(4800, 0.25f)}, looped);
    WriteFile("resource/gd_PC/ADX/looped.adx", track);
    WriteFile("resource/gd_PC/ADX/looped_jingle.adx", track);
    StartTrack("looped.adx");
    ASSERT_TRUE(GetStreamPlayer(kStreamSlotMusic)->Loops());
    // Four passes of 4,800 samples are 150 blocks of 128: the track sounds in
    // every sample of them, the loop points included.
    int silent = 0;
    for (int block = 0; block < 150; ++block)
        for (float v : FrameLeft()) silent += v == 0.0f ? 1 : 0;
    EXPECT_EQ(silent, 0);
    EXPECT_TRUE(BgmPlaying());
    int32_t status = GetBgmStatus();
    EXPECT_TRUE(status == 2 || status == 3) << status;
    // A jingle with a loop block ends.
    PlayJingle("looped_jingle.adx");
    int blocks = 0;
    while (GetBgmStatus() != 5 && blocks < 1000) {
        Frame();
        ++blocks;
    }
    for (int block = 0; block < 10; ++block) EXPECT_EQ(Frame(), 0.0f) << block;
    EXPECT_EQ(GetBgmStatus(), 5);
}

TEST_F(AdxTest, FadeInRisesEightAStepFromSilence) {
    struct Case {
        uint8_t mono;
        int32_t target;
        int steps;
    } cases[] = {{0, 0, 125}, {1, -55, 118}};
    for (const Case& c : cases) {
        SoundMonoOutput = c.mono;
        StartTrack("two_sec.adx");
        FadeInBgm(0);
        EXPECT_EQ(GetAdxTaskWork()->level, kBgmSilent);
        EXPECT_NEAR(Render(), Amplitude(kBgmLowest), 1e-7);  // silenced at once
        for (int i = 1; i < c.steps; ++i) Frame();
        EXPECT_NEAR(Render(), Amplitude(-999 + 8 * (c.steps - 1)), 1e-4) << int(c.mono);
        EXPECT_NEAR(Frame(), Amplitude(c.target), 1e-4) << int(c.mono);
        EXPECT_NEAR(Frame(), Amplitude(c.target), 1e-4) << int(c.mono);  // and stays
        EXPECT_EQ(GetAdxTaskWork()->state, kBgmPlaying);
        StopBgm();
    }
}

TEST_F(AdxTest, FadeOutStopsAtTheBottom) {
    StartTrack("two_sec.adx");
    FadeOutBgm();
    // From 0 to -999 at 8 a frame: 125 frames.
    for (int i = 0; i < 124; ++i) Frame();
    int32_t status = GetBgmStatus();
    EXPECT_TRUE(status == 2 || status == 3) << status;
    EXPECT_EQ(Frame(), 0.0f);
    EXPECT_EQ(GetBgmStatus(), 0);
}

TEST_F(AdxTest, SetBgmVolumeAppliesTheClampedLevel) {
    StartTrack("two_sec.adx");
    struct Case {
        int32_t asked, kept, applied;
    } cases[] = {{-1200, -960, -960}, {50, 0, 0}, {-300, -300, -300}, {-999, -999, -960}};
    for (const Case& c : cases) {
        SetBgmVolume(c.asked);
        EXPECT_EQ(GetAdxTaskWork()->level, c.kept) << c.asked;
        EXPECT_NEAR(Render(), Amplitude(c.applied), 1e-6) << c.asked;
    }
}

TEST_F(AdxTest, RequestsDuringAMiniEventAreOnlyRecorded) {
    SetBgm("first.adx");
    // A story stage with a mini event for the player's character: stage 60, character 0.
    ObjectWork player{};
    player.character = 0;
    const int32_t savedStory = StoryNumber, savedStage = CurrentStage;
    StoryNumber = 1;
    CurrentStage = 60;
    PlayerObjectWorks[0] = &player;
    MiniEventPending = 1;
    RequestBgm("two_sec.adx");
    EXPECT_EQ(CurrentBgmName(), "first.adx");
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Frame(), 0.0f);
    EXPECT_EQ(GetBgmStatus(), -1);
    MiniEventPending = 0;
    PlayerObjectWorks[0] = nullptr;
    StoryNumber = savedStory;
    CurrentStage = savedStage;
    RequestBgm("two_sec.adx");
    for (int i = 0; i < kBgmStartDelay; ++i) Frame();
    EXPECT_FLOAT_EQ(Render(), kLevel);
}

TEST_F(AdxTest, TheMusicComesBackAfterAJingle) {
    StartTrack("two_sec.adx");
    for (int i = 0; i < 10; ++i) Frame();
    PlayJingleThenBgm("jingle.adx");
    EXPECT_EQ(GetStreamPlayer(kStreamSlotMusic)->Name(), "jingle.adx");
    // The jingle's 24,000 samples take 188 blocks; the next frame starts the track
    // again from its start and plays its first block.
    int blocks = 0;
    while (GetStreamPlayer(kStreamSlotMusic)->Name() == "jingle.adx" && blocks < 1000) {
        Frame();
        ++blocks;
    }
    EXPECT_EQ(blocks, (24000 + 127) / 128 + 1);
    EXPECT_EQ(GetStreamPlayer(kStreamSlotMusic)->Name(), "two_sec.adx");
    EXPECT_FLOAT_EQ(Frame(), kLevel);
    int32_t samples = 0, rate = 0;
    ADXT_GetTime(GetStreamPlayer(kStreamSlotMusic)->Handle(), &samples, &rate);
    EXPECT_EQ(samples, 2 * 128);
}

TEST_F(AdxTest, TwoVoiceStreamsThenRefusal) {
    ASSERT_EQ(VoiceArchiveLanguage, 0);
    EXPECT_EQ(PlayVoice(2, 0), 0);
    EXPECT_EQ(PlayVoice(2, 1), 1);
    EXPECT_EQ(PlayVoice(2, 2), -1);
    EXPECT_EQ(LastVoicePlayed(), 1);
    StopVoice(0);
    EXPECT_EQ(PlayVoice(0, 3), 0);
    EXPECT_EQ(PlayVoice(2, VoiceArchiveMemberCount()), -1);  // beyond the archive
    StopAllVoices();
    EXPECT_EQ(PlayVoice(2, -1), -1);
}

// Before a forced voice the two streams are cleared: a stream busy with a voice
// of class 0 to 2 plays on, one with a class-3 voice is stopped. Which stream
// the next voice gets tells what was stopped.
TEST_F(AdxTest, ClearingForAForcedVoiceStopsAllButOrdinaryVoices) {
    ASSERT_EQ(VoiceArchiveLanguage, 0);
    struct Case {
        int32_t class0, class1;
        int32_t next;  // the stream of the voice after the clearing; -1: none free
    };
    for (const Case c : {Case{2, 3, 1}, Case{3, 0, 0}, Case{0, 2, -1}, Case{3, 3, 0}}) {
        SCOPED_TRACE(testing::Message() << c.class0 << "," << c.class1);
        ASSERT_EQ(PlayVoice(c.class0, 0), 0);
        ASSERT_EQ(PlayVoice(c.class1, 1), 1);
        ClearDuelVoiceStreams();
        EXPECT_EQ(PlayVoice(3, 2), c.next);
        StopAllVoices();
    }
    // Idle streams stay free.
    ClearDuelVoiceStreams();
    EXPECT_EQ(PlayVoice(3, 2), 0);
    StopAllVoices();
}

TEST_F(AdxTest, TheArchiveFollowsTheVoiceLanguage) {
    // A two-member archive for the second language, one member past the file's end.
    std::vector<uint8_t> english =
        fixture::MakeVoiceArchive({fixture::MakeAdxStream(1, 44100, 4410), fixture::MakeAdxStream(1, 44100, 4410)});
    english[12 + 8] = 0xFF;  // member 1's size: far past the file
    english[12 + 9] = 0xFF;
    WriteFile("resource/gd_PC/ADX/event_adx_e.afs", english);
    VoiceLanguage = 1;
    CreateAdxTask();
    EXPECT_EQ(VoiceArchiveLanguage, 1);
    EXPECT_EQ(GetAdxTaskWork()->loadStatus, 3);
    EXPECT_EQ(VoiceArchiveMemberCount(), 2);
    EXPECT_EQ(PlayVoice(2, 1), -1);
    EXPECT_EQ(PlayVoice(2, 0), 0);
    // A missing archive ends the load at once with status 4.
    std::filesystem::remove("resource/gd_PC/ADX/event_adx_e.afs");
    VoiceArchiveLanguage = 0;
    CreateAdxTask();
    EXPECT_EQ(GetAdxTaskWork()->loadStatus, 4);
    EXPECT_EQ(VoiceArchiveLanguage, 0xFF);
    EXPECT_EQ(PlayVoice(2, 0), -1);
    // The sample tree's own archive comes back for later tests.
    WriteFile("resource/gd_PC/ADX/event_adx_e.afs",
              fixture::MakeVoiceArchive({fixture::MakeAdxStream(1, 44100, 44100)}));
}

}  // namespace
