// The audio output: what the render callback writes reaches SDL's device (captured
// through the "disk" driver), and the silent form calls it in whole 128-sample blocks.
#include "platform/audio_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int64_t> g_frames{0};
std::atomic<int32_t> g_badBlocks{0};

// Writes a known sequence: sample n of the stream is (n % 1000) / 1000.
void Counter(void*, float* out, int32_t frames, int32_t channels) {
    int64_t start = g_frames.load();
    for (int32_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < channels; ++c)
            out[i * channels + c] = static_cast<float>(((start + i) * channels + c) % 1000) / 1000.0f;
    g_frames += frames;
}

void BlockCheck(void*, float*, int32_t frames, int32_t) {
    if (frames % audio::kSilentBlock != 0 || frames > audio::kSilentMaxFrames) ++g_badBlocks;
    g_frames += frames;
}

bool WaitForFrames(int64_t frames) {
    for (int i = 0; i < 500 && g_frames.load() < frames; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return g_frames.load() >= frames;
}

TEST(AudioOutput, TheDiskDriverCapturesWhatTheCallbackWrites) {
    std::string path = ::testing::TempDir() + "audio_output_capture.raw";
    std::remove(path.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    g_frames = 0;
    ASSERT_TRUE(audio::OpenOutput(48000, 2, 512, true, Counter, nullptr));
    audio::OutputInfo info = audio::GetOutputInfo();
    EXPECT_TRUE(info.device);
    EXPECT_STREQ(info.driver, "disk");
    EXPECT_EQ(info.rate, 48000);
    EXPECT_TRUE(WaitForFrames(4096));
    audio::CloseOutput();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<float> captured(1 << 16);
    size_t n = std::fread(captured.data(), sizeof(float), captured.size(), file);
    std::fclose(file);
    // The device may write silence before the first callback's block: the
    // sequence starts at its first non-zero sample, 0.001 (sample 1).
    size_t start = 0;
    while (start + 1 < n && captured[start + 1] == 0.0f) ++start;
    ASSERT_GE(n - start, 4096u * 2);
    for (size_t i = start; i < n; ++i) ASSERT_EQ(captured[i], static_cast<float>((i - start) % 1000) / 1000.0f) << i;
    std::remove(path.c_str());
}

TEST(AudioOutput, TheSilentFormCallsInWholeBlocksAndOpensOnce) {
    g_frames = 0;
    g_badBlocks = 0;
    ASSERT_TRUE(audio::OpenOutput(48000, 2, 512, false, BlockCheck, nullptr));
    EXPECT_FALSE(audio::OpenOutput(48000, 2, 512, false, BlockCheck, nullptr));
    EXPECT_FALSE(audio::GetOutputInfo().device);
    EXPECT_STREQ(audio::GetOutputInfo().driver, "silent");
    EXPECT_TRUE(WaitForFrames(1024));
    audio::CloseOutput();
    EXPECT_FALSE(audio::OutputOpen());
    EXPECT_EQ(g_badBlocks.load(), 0);
    EXPECT_EQ(g_frames.load() % audio::kSilentBlock, 0);
}

TEST(AudioOutput, TheDummyDriverKeepsTimeWhenNoDeviceIsNamed) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    g_frames = 0;
    ASSERT_TRUE(audio::OpenOutput(48000, 2, 512, true, Counter, nullptr));
    EXPECT_STREQ(audio::GetOutputInfo().driver, "dummy");
    EXPECT_TRUE(WaitForFrames(1024));
    audio::CloseOutput();
}

}  // namespace
