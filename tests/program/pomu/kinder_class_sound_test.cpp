// The classroom's singing jingles heard in the stream output: the room stops
// the music when it is set up; ten frames after the stream player first
// reads stopped (ADX status 0) a jingle starts, and ten frames after a
// jingle has ended (status 5) the next one starts. The tracks decode to a
// constant level, so every frame's first sample shows whether one plays.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cri/adx/adxm.h"
#include "cri/adx/adxt_decoder.h"
#include "port/qtx_sound.h"
#include "port/shell_state.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/stg_kinder/kinder_class.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "support/game_dir.h"
#include "tests/support/object_kernel_hooks.h"
#include "tools/fixture/adx_encoder.h"
#include "tools/fixture/sound_writer.h"

namespace {

constexpr float kKinSongLevel = 0.5f;

class KinSongDecoder final : public AdxtDecoder {
public:
    explicit KinSongDecoder(const AdxtStreamHeader& h) : header_(h) {}
    int32_t Decode(SJ input, float* const* out, int32_t frames, bool* ended) override {
        SjChunk chunk;
        for (SJ_GetChunk(input, 1, kSjAll, &chunk); chunk.length > 0; SJ_GetChunk(input, 1, kSjAll, &chunk))
            SJ_PutChunk(input, 0, &chunk);
        const int64_t left = header_.total_samples - done_;
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(frames, left));
        for (int32_t c = 0; c < header_.channels; ++c)
            for (int32_t i = 0; i < n; ++i) out[c][i] = kKinSongLevel;
        done_ += n;
        *ended = done_ >= header_.total_samples;
        return n;
    }

private:
    AdxtStreamHeader header_;
    int64_t done_ = 0;
};
std::unique_ptr<AdxtDecoder> MakeKinSong(const AdxtStreamHeader& h) { return std::make_unique<KinSongDecoder>(h); }

void KinSongWrite(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class KinderClassSongs : public ::testing::Test {
protected:
    void SetUp() override {
        EnterSampleGameDir();
        InstallAllocatorTable();
        hooks_.Install();
        FreeAllTasks();
        ResetPlayerInput();
        TextLanguage = 1;
        KinSongWrite("resource/gd_PC/ADX/pomu_k_m.adx", fixture::MakeAdxStream(2, 48000, 96000));
        // Each jingle: 6,400 samples, 50 blocks of 128.
        for (const char* name : {"hero1", "hero2", "hero3", "dark1", "dark2", "dark3"})
            KinSongWrite(std::string("resource/gd_PC/ADX/pomu_k_sing_") + name + ".adx",
                         fixture::MakeAdxStream(2, 48000, 6400));
        StartSoundFramework(nullptr, false, SoundOutput::None);
        InitSoundPlayerTable(QTXSoundPlayerTable::GetInstance(), nullptr, nullptr);
        ADXT_SetDecoderFactory(AdxtCodec::Adx, MakeKinSong);
        InitSound();
        CreateAdxTask();
        ASSERT_NE(AdxTask, nullptr);
        KinderGlobals = KinderGlobalsRecord{};
        AL_GardenSelector = 0;
        std::memset(AL_GardenBuffer(0), 0, sizeof(GardenRecord));
    }
    void TearDown() override {
        FreeAllTasks();
        ReleaseSoundPlayerTable(QTXSoundPlayerTable::GetInstance());
        ADXT_SetDecoderFactory(AdxtCodec::Adx, nullptr);
        ExitSound();
        SweepDeferredFree(1);
        hooks_.Restore();
        KinderGlobals = KinderGlobalsRecord{};
    }
    // One frame: the room's tasks, the player manager, the stream task, then
    // one output block; its first left sample.
    float Frame() {
        ExecTaskLevel(2);
        QTXSoundPlayerTable::GetInstance()->Step();
        ADX_TaskLoop(AdxTask);
        std::vector<float> out(128 * 2);
        ADXT_RenderOutput(out.data(), 128, 2);
        return out[0];
    }
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(KinderClassSongs, AJingleStartsTenFramesAfterTheStreamStopsOrEnds) {
    SetBgm("pomu_k_m.adx");
    PlayBgm();
    for (int i = 0; i < kBgmStartDelay; ++i) Frame();
    ASSERT_FLOAT_EQ(Frame(), kKinSongLevel);  // the music plays
    Task* room = CreateTaskWithWorks(kTaskWorkObject, 2, KinderClassExec, "KinderClassSongRoom");
    ASSERT_NE(room, nullptr);
    // Frame by frame: the status the class reads (before the frame) and the output.
    std::vector<int32_t> status;
    std::vector<float> level;
    for (int f = 0; f < 200; ++f) {
        status.push_back(GetBgmStatus());
        level.push_back(Frame());
    }
    // Frame 0 sets the class up: it stops the music, and its class step
    // already reads the stream stopped (the counter counts 1); the jingle
    // starts on the tenth frame, 9, and the frames before it are silent.
    ASSERT_TRUE(status[0] == 2 || status[0] == 3) << status[0];
    EXPECT_EQ(status[1], 0);
    int sound = -1;
    for (int f = 0; f < 200 && sound < 0; ++f)
        if (level[size_t(f)] != 0.0f) sound = f;
    EXPECT_EQ(sound, 9);
    // The jingle plays its 50 blocks; the stream then reads ended, and the
    // next jingle follows ten frames later.
    int ended = -1;
    for (int f = sound; f < 200 && ended < 0; ++f)
        if (status[size_t(f)] == 5) ended = f;
    ASSERT_GT(ended, sound);
    int next = -1;
    for (int f = ended; f < 200 && next < 0; ++f)
        if (level[size_t(f)] != 0.0f) next = f;
    EXPECT_EQ(next, ended + 9);
}

}  // namespace
