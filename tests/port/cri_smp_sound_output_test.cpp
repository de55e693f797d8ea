// The renderer's sound output: whole 6-channel blocks of 128 samples, reordered to
// the device's 5.1 order (or folded to stereo) into the same output as the stream
// players; captured through SDL's "disk" driver.
#include "port/cri_smp_sound_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cri/adx/adxm.h"
#include "platform/audio_output.h"

namespace {

struct CriSmpSoundOutputCalls {
    std::atomic<int> count{0};
    std::atomic<int> badBlocks{0};
};

// Front left, front right, surround left, surround right, centre, LFE.
const float kLevels[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};

void Renderer(void* user, int32_t channels, float* const* buffers, int32_t samples) {
    auto* calls = static_cast<CriSmpSoundOutputCalls*>(user);
    ++calls->count;
    if (samples != 128 || channels != 6) ++calls->badBlocks;
    for (int32_t c = 0; c < channels; ++c)
        for (int32_t i = 0; i < samples; ++i) buffers[c][i] = kLevels[c];
}

class SoundOutputTest : public ::testing::Test {
protected:
    void SetUp() override { StartSoundFramework(nullptr, false, SoundOutput::None); }
    void TearDown() override {
        output_.Stop();
        StopSoundFramework();
    }
    CriSmpSoundOutput output_;
    CriSmpSoundOutputCalls calls_;
};

TEST_F(SoundOutputTest, SixChannelBlocksFoldToStereo) {
    ASSERT_TRUE(output_.Start(Renderer, &calls_));
    std::vector<float> out(100 * 2);
    ADXM_RenderOutput(out.data(), 100, 2);
    const float left = 0.1f + 0.70710678f * (0.3f + 0.5f);
    const float right = 0.2f + 0.70710678f * (0.4f + 0.5f);
    for (int i = 0; i < 100; ++i) {
        ASSERT_NEAR(out[2 * i], left, 1e-6) << i;
        ASSERT_NEAR(out[2 * i + 1], right, 1e-6) << i;
    }
    EXPECT_EQ(calls_.count, 1);
    EXPECT_EQ(output_.CarriedFrames(), 28);
    ADXM_RenderOutput(out.data(), 100, 2);  // 28 carried, then one new block
    EXPECT_EQ(calls_.count, 2);
    EXPECT_EQ(output_.CarriedFrames(), 56);
    EXPECT_EQ(calls_.badBlocks, 0);
}

TEST_F(SoundOutputTest, SixDeviceChannelsTakeThePlanesInTheDevicesOrder) {
    ASSERT_TRUE(output_.Start(Renderer, &calls_));
    std::vector<float> out(300 * 6, 0.0f);
    ADXM_RenderOutput(out.data(), 300, 6);
    // Device order front left, front right, centre, LFE, surround left, surround right.
    const float want[6] = {0.1f, 0.2f, 0.5f, 0.6f, 0.3f, 0.4f};
    for (int i = 0; i < 300; ++i)
        for (int c = 0; c < 6; ++c) ASSERT_EQ(out[6 * i + c], want[c]) << i << " " << c;
    EXPECT_EQ(calls_.count, 3);
    EXPECT_EQ(output_.CarriedFrames(), 84);
}

// The device's capture through SDL's disk driver: 6 channels with each renderer
// plane on its own device channel, or, on a device held to stereo, the fold.
TEST(SoundOutputDeviceTest, TheDiskDriverTakesSixChannelsOrFallsBackToStereo) {
    const float left = 0.1f + 0.70710678f * (0.3f + 0.5f);
    const float right = 0.2f + 0.70710678f * (0.4f + 0.5f);
    struct Case {
        int32_t limit;
        int32_t channels;
        std::vector<float> want;
    } cases[] = {{0, 6, {0.1f, 0.2f, 0.5f, 0.6f, 0.3f, 0.4f}}, {2, 2, {left, right}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        const std::string path = ::testing::TempDir() + "sound_output_capture.raw";
        std::remove(path.c_str());
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
        audio::SetDeviceChannelLimit(c.limit);
        StartSoundFramework(nullptr, false, SoundOutput::Device);
        audio::SetDeviceChannelLimit(0);
        const audio::OutputInfo info = audio::GetOutputInfo();
        EXPECT_STREQ(info.driver, "disk");
        EXPECT_EQ(info.channels, c.channels);
        CriSmpSoundOutputCalls calls;
        CriSmpSoundOutput output;
        ASSERT_TRUE(output.Start(Renderer, &calls));
        for (int i = 0; i < 1000 && calls.count < 64; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The device closes before the renderer is detached: every frame it took
        // after its leading silence came through the output.
        StopSoundFramework();
        output.Stop();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        EXPECT_EQ(calls.badBlocks, 0);

        FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        std::vector<float> captured(1 << 20);
        const size_t n = std::fread(captured.data(), sizeof(float), captured.size(), file);
        std::fclose(file);
        std::remove(path.c_str());
        const size_t width = static_cast<size_t>(c.channels), frames = n / width;
        size_t first = 0;
        while (first < frames && captured[first * width] == 0.0f) ++first;
        ASSERT_GE(frames - first, 4096u);
        for (size_t i = first; i < frames; ++i)
            for (size_t k = 0; k < width; ++k) ASSERT_NEAR(captured[i * width + k], c.want[k], 1e-6) << i << " " << k;
    }
}

TEST_F(SoundOutputTest, ExecuteMakesProgressAndTheCarryIsBounded) {
    ASSERT_TRUE(output_.Start(Renderer, &calls_));
    output_.Execute();
    EXPECT_EQ(calls_.count, 1);
    EXPECT_EQ(output_.CarriedFrames(), 128);
    for (int i = 0; i < 100; ++i) output_.Execute();
    EXPECT_EQ(calls_.count, 101);
    EXPECT_EQ(output_.CarriedFrames(), CriSmpSoundOutput::kMaxCarried);
    EXPECT_EQ(calls_.badBlocks, 0);
}

TEST_F(SoundOutputTest, RefusesMoreThanSixteenChannelsAndASecondRenderer) {
    EXPECT_FALSE(output_.Start(Renderer, &calls_, 17));
    ASSERT_TRUE(output_.Start(Renderer, &calls_, 16));
    EXPECT_FALSE(output_.Start(Renderer, &calls_));
    output_.Stop();
    std::vector<float> out(128 * 2, 0.0f);
    ADXM_RenderOutput(out.data(), 128, 2);  // detached: nothing mixed
    for (float v : out) ASSERT_EQ(v, 0.0f);
}

}  // namespace
