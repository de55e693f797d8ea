// Linear PCM sound elements through the voice's PCM decoder.
#include <gtest/gtest.h>

#include <vector>

#include "cri/audio/ac_decoder.h"
#include "support/ac_decoder_pump.h"
#include "support/cri_report_capture.h"
#include "tools/fixture/adx_encoder.h"

namespace {

TEST(LpcmDecoderTest, StereoElementYieldsItsSamplesPerChannel) {
    // Block alignment 4, 4,000 data bytes: 1,000 samples per channel.
    std::vector<int16_t> interleaved(2000);
    for (int i = 0; i < 1000; ++i) {
        interleaved[2 * i] = static_cast<int16_t>(i * 30 - 15000);
        interleaved[2 * i + 1] = static_cast<int16_t>(-i * 7);
    }
    interleaved[0] = static_cast<int16_t>(0x8000);
    interleaved[1] = 0x7FFF;
    AcDecoderPump pump(kCriAcCodecLpcm, 1024, 64);
    pump.Run(fixture::WriteLpcmElement(2, 22050, 4, interleaved));
    EXPECT_EQ(pump.headerTotals, std::vector<uint32_t>{1000});
    EXPECT_EQ(pump.decoder()->sampleRate, 22050.0f);
    ASSERT_EQ(pump.samples.size(), 2u);
    ASSERT_EQ(pump.samples[0].size(), 1000u);
    ASSERT_EQ(pump.samples[1].size(), 1000u);
    EXPECT_EQ(pump.samples[0][0], -1.0f);
    EXPECT_EQ(pump.samples[1][0], 1.0f);
    for (int i = 1; i < 1000; ++i) {
        const int16_t l = interleaved[2 * i], r = interleaved[2 * i + 1];
        ASSERT_EQ(pump.samples[0][i], l < 0 ? l / 32768.0f : l / 32767.0f) << i;
        ASSERT_EQ(pump.samples[1][i], r < 0 ? r / 32768.0f : r / 32767.0f) << i;
    }
    EXPECT_EQ(pump.decoder()->state, kCriAcEnded);
}

TEST(LpcmDecoderTest, MonoAndStereoSamplesFollowTheirSignsInEveryPosition) {
    // Signs alternating in runs of 1 to 5, the extremes and 0 among them, and
    // lengths that leave 1 to 7 frames after the last group of eight samples;
    // a small input ring hands the decoder chunks of odd sizes.
    for (int channels = 1; channels <= 2; ++channels) {
        for (int frames : {1, 7, 9, 203}) {
            std::vector<int16_t> interleaved(static_cast<size_t>(frames * channels));
            for (size_t i = 0; i < interleaved.size(); ++i) {
                const int magnitude = static_cast<int>((i * 7919) % 32768);
                interleaved[i] = static_cast<int16_t>((i / (1 + i % 5)) % 2 ? -magnitude : magnitude);
            }
            interleaved[0] = static_cast<int16_t>(0x8000);
            if (interleaved.size() > 2) interleaved[1] = 0x7FFF, interleaved[2] = 0;
            AcDecoderPump pump(kCriAcCodecLpcm, 256, 64);
            pump.Run(fixture::WriteLpcmElement(channels, 32000, 2 * channels, interleaved));
            ASSERT_EQ(pump.samples.size(), static_cast<size_t>(channels));
            for (int c = 0; c < channels; ++c) {
                ASSERT_EQ(pump.samples[c].size(), static_cast<size_t>(frames)) << channels << " " << frames;
                for (int i = 0; i < frames; ++i) {
                    const int16_t v = interleaved[static_cast<size_t>(i * channels + c)];
                    const float expected = v < 0 ? static_cast<float>(v) / 32768.0f : static_cast<float>(v) / 32767.0f;
                    ASSERT_EQ(pump.samples[c][i], expected)
                        << channels << " channels, frame " << i << ", channel " << c;
                }
            }
        }
    }
}

TEST(LpcmDecoderTest, ElementsBackToBackEachGetTheirHeader) {
    std::vector<uint8_t> stream = fixture::WriteLpcmElement(1, 8000, 2, std::vector<int16_t>(300, 1000));
    const std::vector<uint8_t> second = fixture::WriteLpcmElement(1, 8000, 2, std::vector<int16_t>(200, -1000));
    stream.insert(stream.end(), second.begin(), second.end());
    AcDecoderPump pump(kCriAcCodecLpcm);
    pump.Run(stream);
    EXPECT_EQ(pump.headerTotals, (std::vector<uint32_t>{300, 200}));
    ASSERT_EQ(pump.samples.at(0).size(), 500u);
    EXPECT_EQ(pump.samples[0][299], 1000 / 32767.0f);
    EXPECT_EQ(pump.samples[0][300], -1000 / 32768.0f);
}

TEST(LpcmDecoderTest, HeadersItCannotDecodeAreRefused) {
    struct Case {
        const char* what;
        int channels, align;
    } cases[] = {{"alignment 0", 1, 0}, {"0 channels", 0, 2}, {"9 channels", 9, 18}};
    for (const Case& c : cases) {
        CriReportCapture capture;
        AcDecoderPump pump(kCriAcCodecLpcm);
        pump.Run(fixture::WriteLpcmElement(c.channels, 8000, c.align, std::vector<int16_t>(180, 5)));
        EXPECT_EQ(capture.reports.size(), 1u) << c.what;
        EXPECT_TRUE(pump.headerTotals.empty()) << c.what;
        EXPECT_TRUE(pump.samples.empty()) << c.what;
        EXPECT_EQ(pump.decoder()->state, kCriAcEnded) << c.what;
    }
}

}  // namespace
