// The voice chain's blocks on a source of known samples: envelope, filter, rate
// converter.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cri/audio/sr_voice_blocks.h"
#include "support/cri_report_capture.h"
#include "support/sr_graph_fixture.h"

namespace {

// A block fed by a test source through a real connection.
template <typename T>
struct Rig {
    Rig(CriHeap heap, SrTestSource* source) : block(heap, "UNDER_TEST"), source(source) {
        bus = criSrBlock_Connect(source, &block);
    }
    ~Rig() { criSrBlock_Disconnect(bus, source, &block); }
    // Pulls `samples` samples; returns channel 0 (and its flag in flag0).
    std::vector<float> Pull(uint32_t samples, float rate = 48000.0f) {
        CriSrBlock8 out;
        criSrChannelBlock_Prepare(&out, samples, rate);
        block.Process(&out.block);
        flag0 = out.block.flags[0];
        return std::vector<float>(out.block.channels[0], out.block.channels[0] + samples);
    }
    T block;
    SrTestSource* source;
    CriSrBus* bus;
    uint8_t flag0 = 0;
};

double SrVoiceBlocksRamp(uint64_t n) { return 0.25 + 0.5 * std::sin(n * 0.05); }

using SrVoiceBlocksTest = SrGraphTest;

TEST_F(SrVoiceBlocksTest, EnvelopeFollowsItsSegments) {
    // Delay 10, attack 20, hold 30, decay 100 samples to sustain 0: the voice is done at 160.
    SrTestSource* src = Source(1, [](uint32_t, uint64_t n) { return static_cast<float>(SrVoiceBlocksRamp(n)); });
    Rig<CriSrEnvelopeGenerator> rig(heap, src);
    rig.block.SetTimes(10, 20, 30, 100, 0, 0.0f);
    rig.block.KeyOn();
    const auto level = [](double t) {
        if (t < 10) return 0.0;
        if (t < 30) return (t - 10) / 20;
        if (t < 60) return 1.0;
        if (t < 160) return 1.0 - (t - 60) / 100;
        return 0.0;
    };
    const uint32_t states[] = {kCriSrEgDecay, kCriSrEgDecay, kCriSrEgFinished};
    for (uint32_t f = 0; f < 3; ++f) {
        const std::vector<float> out = rig.Pull(64);
        for (uint32_t i = 0; i < 64; ++i) {
            const uint64_t t = f * 64 + i;
            ASSERT_NEAR(out[i], level(t) * SrVoiceBlocksRamp(t), 1e-6) << t;
        }
        EXPECT_EQ(rig.block.GetState(), states[f]) << f;
    }
}

TEST_F(SrVoiceBlocksTest, EnvelopeEdgesAndGainSteps) {
    SrTestSource* src = Source(1, [](uint32_t, uint64_t n) { return static_cast<float>(SrVoiceBlocksRamp(n)); });
    Rig<CriSrEnvelopeGenerator> rig(heap, src);
    // All times 0, sustain 1.0: full level from the first block, state 5.
    rig.block.SetTimes(0, 0, 0, 0, 0, 1.0f);
    rig.block.KeyOn();
    std::vector<float> out = rig.Pull(128);
    for (uint32_t i = 0; i < 128; ++i) ASSERT_EQ(out[i], static_cast<float>(SrVoiceBlocksRamp(i))) << i;
    EXPECT_EQ(rig.block.GetState(), kCriSrEgSustain);
    // A gain step 1.0 -> 0.0 fades over one block; the last sample keeps 1/n.
    rig.block.SetGain(0.0f);
    out = rig.Pull(128);
    for (uint32_t i = 0; i < 128; ++i) ASSERT_NEAR(out[i], (1.0 - i / 128.0) * SrVoiceBlocksRamp(128 + i), 1e-6) << i;
    EXPECT_NEAR(out[127], SrVoiceBlocksRamp(255) / 128.0, 1e-6);
    rig.Pull(128);
    EXPECT_EQ(rig.flag0, 0);
    EXPECT_EQ(src->position, 384u);  // the silent block still consumed its input
}

TEST_F(SrVoiceBlocksTest, ReleaseWithoutTimeIsSilentAtOnce) {
    SrTestSource* src = Source(1, [](uint32_t, uint64_t) { return 1.0f; });
    Rig<CriSrEnvelopeGenerator> rig(heap, src);
    rig.block.SetTimes(0, 0, 0, 0, 0, 0.5f);
    rig.block.KeyOn();
    EXPECT_EQ(rig.Pull(128)[5], 0.5f);
    rig.block.Release();
    const std::vector<float> out = rig.Pull(128);
    EXPECT_EQ(out, std::vector<float>(128, 0.0f));
    EXPECT_EQ(rig.block.GetState(), kCriSrEgFinished);
}

TEST_F(SrVoiceBlocksTest, AQuickFadeTakes128Samples) {
    SrTestSource* src = Source(1, [](uint32_t, uint64_t) { return 1.0f; });
    Rig<CriSrEnvelopeGenerator> rig(heap, src);
    rig.block.SetTimes(0, 0, 0, 0, 1000, 1.0f);
    rig.block.KeyOn();
    rig.Pull(128);
    rig.block.QuickFade();
    const std::vector<float> out = rig.Pull(64);
    for (uint32_t i = 0; i < 64; ++i) ASSERT_NEAR(out[i], 1.0 - i / 128.0, 1e-6) << i;
    EXPECT_EQ(rig.block.GetState(), kCriSrEgQuickFade);
    rig.Pull(64);
    // The fade's end is reached with the block's last sample: the next block is silent
    // and finishes it.
    EXPECT_EQ(rig.Pull(8), std::vector<float>(8, 0.0f));
    EXPECT_EQ(rig.block.GetState(), kCriSrEgFinished);
}

TEST_F(SrVoiceBlocksTest, AChannelWithoutDataDoesNotStopTheEnvelope) {
    SrTestSource* src = Source(2, [](uint32_t, uint64_t) { return 1.0f; });
    src->liveMask = 0;  // two channels, neither has data
    Rig<CriSrEnvelopeGenerator> rig(heap, src);
    rig.block.SetTimes(0, 100, 0, 0, 0, 1.0f);
    rig.block.KeyOn();
    rig.Pull(64);
    EXPECT_EQ(rig.block.GetState(), kCriSrEgAttack);
    rig.Pull(64);
    EXPECT_EQ(rig.block.GetState(), kCriSrEgSustain);
    src->liveMask = 1;
    EXPECT_EQ(rig.Pull(64), std::vector<float>(64, 1.0f));
}

TEST_F(SrVoiceBlocksTest, FramesLongerThanTheWorkBuffersAreServed128) {
    SrTestSource* src = Source(1, [](uint32_t, uint64_t) { return 0.5f; });
    Rig<CriSrEnvelopeGenerator> rig(heap, src);
    rig.block.SetTimes(0, 0, 0, 0, 0, 1.0f);
    rig.block.KeyOn();
    CriReportCapture capture;
    CriSrBlock8 out;
    criSrChannelBlock_Prepare(&out, 128);
    for (float& f : out.storage) f = 7.0f;
    out.block.samples = 300;
    rig.block.Process(&out.block);
    EXPECT_EQ(out.block.samples, 128u);
    EXPECT_EQ(src->position, 128u);
    EXPECT_EQ(capture.reports.size(), 1u);
    for (uint32_t i = 128; i < 8 * kCriSrChannelStride; ++i) ASSERT_EQ(out.storage[i], 7.0f) << i;
}

TEST_F(SrVoiceBlocksTest, FilterCutoffsAreLimitedBeforeTheDesign) {
    struct Case {
        float low, high;          // asked
        float wantLow, wantHigh;  // designed
    } cases[] = {{24, 30000, 24, 23990}, {5000, 4000, 3998, 4000}, {0.2f, 1, 1, 3}};
    const auto input = [](uint32_t, uint64_t n) {
        return static_cast<float>(std::sin(n * 0.9) + 0.3 * std::cos(n * 0.02));
    };
    for (const Case& c : cases) {
        SrTestSource* src = Source(1, input);
        Rig<CriSrFilter> rig(heap, src);
        rig.block.SetCutoffs(c.low, c.high);
        CriSrDfIir reference;
        ASSERT_EQ(criSrDfIir_DesignBandPass(&reference, 48000.0f, c.wantLow, c.wantHigh), 1);
        const std::vector<float> out = rig.Pull(128);
        for (uint32_t i = 0; i < 128; ++i) ASSERT_EQ(out[i], reference.Process(input(0, i))) << c.low << " " << i;
    }
}

TEST_F(SrVoiceBlocksTest, SwitchingTheFilterOffClearsItsState) {
    const auto input = [](uint32_t, uint64_t n) { return static_cast<float>(std::sin(n * 0.3)); };
    SrTestSource* src = Source(1, input);
    Rig<CriSrFilter> rig(heap, src);
    rig.block.SetCutoffs(300, 3000);
    rig.Pull(128);
    rig.block.SetCutoffs(0, 0);
    std::vector<float> out = rig.Pull(128);
    for (uint32_t i = 0; i < 128; ++i) ASSERT_EQ(out[i], input(0, 128 + i));
    rig.block.SetCutoffs(300, 3000);
    CriSrDfIir fresh;
    criSrDfIir_DesignBandPass(&fresh, 48000.0f, 300, 3000);
    out = rig.Pull(128);
    for (uint32_t i = 0; i < 128; ++i) ASSERT_EQ(out[i], fresh.Process(input(0, 256 + i))) << i;
}

TEST_F(SrVoiceBlocksTest, RatioLimits) {
    struct Case {
        float ratio;
        float kept;
        const char* report;
    } cases[] = {{64, 64, nullptr},
                 {128, 128, nullptr},
                 {256, 128, "E08080202:Conversion ratio is over '%d'."},
                 {1.0f / 128, 1.0f / 128, "E08080201:Conversion ratio is less than '1/%d'."},
                 {0.001f, 1.0f / 128, "E08080201:Conversion ratio is less than '1/%d'."}};
    for (const Case& c : cases) {
        SrTestSource* src = Source(1, [](uint32_t, uint64_t n) { return static_cast<float>(n); });
        Rig<CriSrRateConverter> rig(heap, src);
        CriReportCapture capture;
        rig.block.SetRatio(c.ratio);
        if (c.report == nullptr) {
            EXPECT_TRUE(capture.reports.empty()) << c.ratio;
        } else {
            EXPECT_EQ(capture.reports, std::vector<std::string>{c.report}) << c.ratio;
        }
        if (c.kept < 1.0f) continue;
        // Input n holds n: output k of a steady frame reads input k x ratio - 1.
        rig.Pull(128);
        const uint64_t before = src->position;
        const std::vector<float> out = rig.Pull(128);
        EXPECT_EQ(src->position - before, static_cast<uint64_t>(128 * c.kept)) << c.ratio;
        for (uint32_t k = 0; k < 128; ++k) ASSERT_EQ(out[k], (128 + k) * c.kept - 1) << c.ratio << " " << k;
    }
}

TEST_F(SrVoiceBlocksTest, ASineFrom44100FollowsLinearInterpolation) {
    const auto sine = [](double n) { return std::sin(2.0 * M_PI * 1000.0 * n / 44100.0); };
    SrTestSource* src =
        Source(1, [&](uint32_t, uint64_t n) { return static_cast<float>(sine(static_cast<double>(n))); });
    Rig<CriSrRateConverter> rig(heap, src);
    rig.block.SetRatio(44100.0f / 48000.0f);
    const auto input = [&](int64_t i) {
        return i < 0 ? 0.0 : static_cast<double>(static_cast<float>(sine(double(i))));
    };
    for (uint32_t f = 0; f < 38; ++f) {  // 100 ms
        const std::vector<float> out = rig.Pull(128);
        for (uint32_t k = 0; k < 128; ++k) {
            const uint64_t n = f * 128 + k;
            const double t = n * 44100.0 / 48000.0 - 1.0;
            const double i0 = std::floor(t), w = t - i0;
            const double want = (1 - w) * input(static_cast<int64_t>(i0)) + w * input(static_cast<int64_t>(i0) + 1);
            ASSERT_NEAR(out[k], want, 1e-4) << n;
        }
    }
}

}  // namespace
