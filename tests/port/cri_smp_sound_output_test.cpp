// The renderer's sound output: whole 6-channel blocks of 128 samples, folded to
// stereo into the same output as the stream players.
#include "port/cri_smp_sound_output.h"

#include <gtest/gtest.h>

#include <vector>

#include "cri/adx/adxm.h"

namespace {

struct Calls {
    int count = 0;
    int badBlocks = 0;
};

// Front left, front right, surround left, surround right, centre, LFE.
const float kLevels[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};

void Renderer(void* user, int32_t channels, float* const* buffers, int32_t samples) {
    auto* calls = static_cast<Calls*>(user);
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
    Calls calls_;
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
