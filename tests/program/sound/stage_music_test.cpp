// Stage music is heard: the sample tree's stage 39 track, an ADX stream of the
// fixture builder, played through the music path of the sound services with the
// audio engine's decoders installed, follows the builder's own decode.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cri/adx/adxm.h"
#include "cri/adx/adxt.h"
#include "port/qtx_sound.h"
#include "src/sound/adx.h"
#include "src/sound/audio_engine.h"
#include "src/kernel/memory.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"
#include "support/sample_compare.h"
#include "tools/fixture/adx_encoder.h"

namespace {

using samples::Correlation;

TEST(StageMusicTest, Stage39TrackIsHeardAsTheBuilderDecodesIt) {
    EnterSampleGameDir();
    InstallAllocatorTable();
    StartSoundFramework(nullptr, false, SoundOutput::None);
    InitSoundPlayerTable(QTXSoundPlayerTable::GetInstance(), nullptr, nullptr);
    SetUpAudioEngine();
    InitSound();
    CreateAdxTask();
    ASSERT_NE(AdxTask, nullptr);

    // The builder's decode of the track the sample tree holds.
    fixture::AdxOptions o;
    o.rate = 48000;
    std::vector<std::vector<float>> model;
    fixture::EncodeAdx(fixture::SampleMusic(o.rate, 4 * o.rate), o, &model);

    SetBgm("stg39.adx");
    PlayBgm();
    std::vector<float> left, right;
    for (int frame = 0; frame < 600 && left.size() < 3u * 48000; ++frame) {
        QTXSoundPlayerTable::GetInstance()->Step();
        ADX_TaskLoop(AdxTask);
        std::vector<float> out(800 * 2);
        ADXT_RenderOutput(out.data(), 800, 2);
        for (int i = 0; i < 800; ++i) {
            left.push_back(out[2 * i]);
            right.push_back(out[2 * i + 1]);
        }
    }
    size_t first = 0;
    while (first < left.size() && left[first] == 0.0f && right[first] == 0.0f) ++first;
    ASSERT_LT(first + 48000 + 4000, left.size()) << "no music reached the output";
    // The track's own first non-silent sample lines up with the first one heard.
    size_t modelFirst = 0;
    while (model[0][modelFirst] == 0.0f && model[1][modelFirst] == 0.0f) ++modelFirst;
    // One second from the track's second chord on (a steady level past the first attack).
    const size_t skip = 24000, length = 48000;
    for (int channel = 0; channel < 2; ++channel) {
        const std::vector<float>& heard = channel == 0 ? left : right;
        const std::vector<float> got(heard.begin() + first + skip, heard.begin() + first + skip + length);
        const std::vector<float> want(model[channel].begin() + modelFirst + skip,
                                      model[channel].begin() + modelFirst + skip + length);
        EXPECT_GE(Correlation(got, want), 0.99) << "channel " << channel;
    }

    FreeTask(AdxTask);
    ReleaseSoundPlayerTable(QTXSoundPlayerTable::GetInstance());
    ExitSound();
    SweepDeferredFree(1);
}

}  // namespace
