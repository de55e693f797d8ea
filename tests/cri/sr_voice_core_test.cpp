// Voices pulled through the pre mixer: ADX, AHX and PCM elements decoded and run
// through the envelope, filter, rate converter, pre-delay and pause.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cri/audio/sr_voice_core.h"
#include "support/ac_decoder_pump.h"
#include "support/cri_report_capture.h"
#include "support/sr_voice_fixture.h"
#include "tools/fixture/adx_encoder.h"
#include "tools/fixture/layer2_encoder.h"

namespace {

// The mixer clears its block with a tiny value in sample 0 (against denormals).
constexpr double kGuard = 2e-7;

std::vector<float> SrVoiceCoreTone(int32_t rate, int32_t samples, double hz, double amplitude, double phase = 0.0) {
    std::vector<float> v(samples);
    for (int32_t i = 0; i < samples; ++i)
        v[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * i / rate + phase));
    return v;
}

struct VoiceCoreTest : SrVoiceTest {
    // Pulls frames until the voice ends (at most `limit`), returning dry channel 0.
    std::vector<float> PlayToEnd(CriSrVoiceCoreSj* v, int limit = 400) {
        std::vector<float> all;
        for (int f = 0; f < limit && v->Core()->IsActive(); ++f) {
            const std::vector<float> s = PullFrame();
            all.insert(all.end(), s.begin(), s.end());
        }
        return all;
    }
    CriSrVoiceCoreSj* Start(int32_t codec, float rate, const std::vector<uint8_t>& data) {
        CriSrVoiceCoreSj* v = MakeVoice(codec, 1, rate);
        EXPECT_NE(v, nullptr);
        Write(data);
        v->SetInputEnded();
        v->Core()->SetMatrixLevel(0, 0, 1.0f);
        return v;
    }
};

TEST_F(VoiceCoreTest, AnAttackRampsTheDecodedToneToFullLevel) {
    std::vector<std::vector<float>> decoded;
    fixture::AdxOptions o;
    o.rate = 48000;
    const std::vector<uint8_t> adx = fixture::EncodeAdx({SrVoiceCoreTone(48000, 4000, 440.0, 0.5)}, o, &decoded);
    CriSrVoiceCoreSj* v = Start(kCriAcCodecAdx, 48000.0f, adx);
    v->Core()->SetEnvelope(0, 10, 0, 0, 0, 1.0f);
    v->Core()->KeyOn();
    EXPECT_EQ(voiceActive, 1u);
    const std::vector<float> out = PlayToEnd(v);
    ASSERT_GE(out.size(), decoded[0].size());
    for (size_t n = 0; n < decoded[0].size(); ++n)
        ASSERT_NEAR(out[n], decoded[0][n] * std::min(n / 480.0, 1.0), 1e-6) << n;
    EXPECT_FALSE(v->Core()->IsActive());
    EXPECT_EQ(voiceActive, 0u);
    EXPECT_EQ(Pull(2), std::vector<float>(256, 0.0f));
}

TEST_F(VoiceCoreTest, HalfRateSourcesComeOutInterpolated) {
    struct Case {
        const char* what;
        int32_t codec;
        bool movieHeader;
    } cases[] = {{"short header", kCriAcCodecAdx, false},
                 {"288-byte header", kCriAcCodecAdx, true},
                 {"AHX", kCriAcCodecAhx, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        std::vector<uint8_t> data;
        std::vector<float> decoded;
        const std::vector<float> tone = SrVoiceCoreTone(24000, 3000, 300.0, 0.4, 1.0);
        if (c.codec == kCriAcCodecAdx) {
            fixture::AdxOptions o;
            o.rate = 24000;
            o.movieHeader = c.movieHeader;
            std::vector<std::vector<float>> d;
            data = fixture::EncodeAdx({tone}, o, &d);
            decoded = d[0];
        } else {
            data = fixture::WriteAhxStream(fixture::EncodeLayer2(tone, {}), 24000, 3000);
            AcDecoderPump pump(kCriAcCodecAhx);
            pump.Run(data);
            decoded = pump.samples.at(0);
        }
        ASSERT_GT(decoded.size(), 2000u);
        CriSrVoiceCoreSj* v = Start(c.codec, 24000.0f, data);
        v->Core()->KeyOn();
        const std::vector<float> out = PlayToEnd(v);
        EXPECT_EQ(voiceActive, 0u);
        EXPECT_FALSE(v->Core()->IsActive());
        // A stream whose first samples take more than one read (a header longer than
        // the ring, AHX's first frames) starts a few outputs later; from there on the
        // outputs are the decoder's samples interpolated.
        const std::vector<double> expected = SrDoubledRate(decoded);
        size_t lag = 0;
        while (lag < out.size() && std::fabs(out[lag]) < 1e-6) ++lag;
        lag = lag > 0 ? lag - 1 : 0;  // the interpolation starts from 0
        if (c.codec == kCriAcCodecAdx && !c.movieHeader) {
            EXPECT_EQ(lag, 0u);
        }
        ASSERT_LT(lag, 4096u);
        ASSERT_GE(out.size(), lag + expected.size() - 1);
        for (size_t n = 0; n + 1 < expected.size(); ++n) ASSERT_NEAR(out[lag + n], expected[n], 1e-6) << n;
        v->Destroy();
    }
}

TEST_F(VoiceCoreTest, PcmElementsPlayAsDecodedOnEveryChannel) {
    std::vector<int16_t> interleaved;
    for (int i = 0; i < 1000; ++i) {
        interleaved.push_back(static_cast<int16_t>(i * 31 - 16000));
        interleaved.push_back(static_cast<int16_t>(12000 - i * 17));
    }
    CriSrVoiceCoreSj* v = MakeVoice(kCriAcCodecLpcm, 2, 48000.0f);
    ASSERT_NE(v, nullptr);
    Write(fixture::WriteLpcmElement(2, 48000, 4, interleaved));
    v->SetInputEnded();
    v->Core()->SetMatrixLevel(0, 0, 1.0f);
    v->Core()->SetMatrixLevel(1, 1, 1.0f);
    v->Core()->KeyOn();
    std::vector<float> left, right;
    for (int f = 0; f < 10; ++f) {
        CriSrBlock16 out;
        criSrChannelBlock_Prepare(&out);
        mixer->Process(&out.block);
        left.insert(left.end(), out.block.channels[0], out.block.channels[0] + 128);
        right.insert(right.end(), out.block.channels[1], out.block.channels[1] + 128);
    }
    for (int i = 1; i < 1000; ++i) {
        const int16_t l = interleaved[2 * i], r = interleaved[2 * i + 1];
        ASSERT_NEAR(left[i], l < 0 ? l / 32768.0f : l / 32767.0f, kGuard) << i;
        ASSERT_NEAR(right[i], r < 0 ? r / 32768.0f : r / 32767.0f, kGuard) << i;
    }
    EXPECT_EQ(voiceActive, 0u);
}

TEST_F(VoiceCoreTest, PreDelayAndPauseHoldTheSourceBack) {
    std::vector<int16_t> pcm(4000);
    for (int i = 0; i < 4000; ++i) pcm[i] = static_cast<int16_t>(1000 + i);
    CriSrVoiceCoreSj* v = Start(kCriAcCodecLpcm, 48000.0f, fixture::WriteLpcmElement(1, 48000, 2, pcm));
    CriSrVocCore* core = v->Core();
    core->SetPreDelay(10.0f);
    core->KeyOn();
    for (int f = 0; f < 4; ++f) {
        PullFrame();
        EXPECT_EQ(lastFlag, 0) << "frame " << f;
    }
    EXPECT_EQ(core->GetPlayedSamples(), 0u);
    std::vector<float> s = PullFrame();
    EXPECT_EQ(lastFlag, 1);
    EXPECT_EQ(s[5], 1005 / 32767.0f);
    core->SetPause(true);
    for (int f = 0; f < 3; ++f) {
        PullFrame();
        EXPECT_EQ(lastFlag, 0);
    }
    EXPECT_EQ(core->GetPlayedSamples(), 128u);
    core->SetPause(false);
    s = PullFrame();
    EXPECT_NEAR(s[0], 1128 / 32767.0f, kGuard);
}

TEST_F(VoiceCoreTest, AFinishedEnvelopeEndsTheVoiceWhileDataRemains) {
    // Sustain 0 after a decay of 2.5 ms (120 samples): done in the first frame; the
    // source sees it on the next read.
    CriSrVoiceCoreSj* v =
        Start(kCriAcCodecLpcm, 48000.0f, fixture::WriteLpcmElement(1, 48000, 2, std::vector<int16_t>(4000, 8000)));
    v->Core()->SetEnvelope(0, 0, 0, 2.5f, 0, 0.0f);
    v->Core()->KeyOn();
    const std::vector<float> first = PullFrame();
    EXPECT_NEAR(first[60], 0.5 * 8000 / 32767.0, 1e-6);
    EXPECT_EQ(first[125], 0.0f);
    EXPECT_EQ(v->Core()->EnvelopeState(), kCriSrEgFinished);
    EXPECT_EQ(voiceActive, 1u);
    PullFrame();
    EXPECT_EQ(voiceActive, 0u);
    EXPECT_FALSE(v->Core()->IsActive());
    EXPECT_LT(v->Core()->GetPlayedSamples(), 4000u);
}

TEST_F(VoiceCoreTest, IntroLoopPositionsWrapInTheLoopedPart) {
    const auto stream = [](int32_t samples) {
        fixture::AdxOptions o;
        return fixture::EncodeAdx({SrVoiceCoreTone(48000, samples, 500.0, 0.3)}, o);
    };
    struct Case {
        std::vector<int32_t> streams;
        uint32_t frames;  // of 100 samples
        uint32_t position;
    } cases[] = {{{1000, 500, 500}, 14, 1400}, {{1000, 500, 500}, 16, 1100}, {{2000}, 15, 1500}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        std::vector<uint8_t> data;
        for (int32_t s : c.streams) {
            const std::vector<uint8_t> one = stream(s);
            data.insert(data.end(), one.begin(), one.end());
        }
        CriSrVoiceCoreSj* v = Start(kCriAcCodecAdx, 48000.0f, data);
        v->Core()->SetLoopMode(CriSrVocCore::kIntroLoop);
        v->Core()->KeyOn();
        for (uint32_t f = 0; f < c.frames; ++f) {
            CriSrBlock8 frame;
            criSrChannelBlock_Prepare(&frame, 100);
            criSrVoiceInput_Process(v->Core()->MixInput(), &frame.block);
        }
        EXPECT_EQ(v->Core()->GetPlayedSamples(), c.frames * 100);
        EXPECT_EQ(v->Core()->GetPlayPosition(), c.position) << c.frames;
    }
}

TEST_F(VoiceCoreTest, PitchLimitsAndCodecRefusals) {
    struct Case {
        float rate;
        uint32_t ratio;
        const char* report;
    } cases[] = {{4 * 48000.0f, 64, nullptr},
                 {8 * 48000.0f, 128, nullptr},
                 {16 * 48000.0f, 128, "E08080202:Conversion ratio is over '%d'."}};
    for (const Case& c : cases) {
        CriReportCapture capture;
        CriSrVoiceCoreSj* v = MakeVoice(kCriAcCodecLpcm, 1, c.rate);
        ASSERT_NE(v, nullptr);
        v->Core()->SetPitch(4800.0f);
        if (c.report == nullptr) {
            EXPECT_TRUE(capture.reports.empty()) << c.rate;
        } else {
            EXPECT_EQ(capture.reports, std::vector<std::string>{c.report});
        }
        // A steady frame reads 128 x ratio source samples.
        Write(fixture::WriteLpcmElement(1, 48000, 2, std::vector<int16_t>(40000, 100)));
        v->Core()->KeyOn();
        PullFrame();
        const uint32_t before = v->Core()->GetPlayedSamples();
        PullFrame();
        EXPECT_EQ(v->Core()->GetPlayedSamples() - before, 128 * c.ratio) << c.rate;
        v->Destroy();
    }
    CriReportCapture capture;
    EXPECT_EQ(MakeVoice(3, 1, 48000.0f), nullptr);
    EXPECT_TRUE(capture.Has("E2007122700:Codec No.%d is not supported by this platform."));
    EXPECT_EQ(criSrVocCore_CalcWorkSize(1, 3), 0);
    EXPECT_TRUE(capture.Has("E2008012500:Codec No.%d is not supported by this platform."));
}

TEST_F(VoiceCoreTest, TheBandPassMapsItsNormalisedEdges) {
    // (0, 0.5): 24 Hz to 24 x 1,000^0.5 = 758.9 Hz.
    std::vector<int16_t> pcm(2048);
    for (int i = 0; i < 2048; ++i)
        pcm[i] = static_cast<int16_t>(20000 * std::sin(i * 0.37) + 5000 * ((i & 7) - 3.5) / 3.5);
    CriSrVoiceCoreSj* v = Start(kCriAcCodecLpcm, 48000.0f, fixture::WriteLpcmElement(1, 48000, 2, pcm));
    v->Core()->SetBandPass(0.0f, 0.5f);
    v->Core()->KeyOn();
    const std::vector<float> out = Pull(8);
    CriSrDfIir reference;
    ASSERT_EQ(criSrDfIir_DesignBandPass(&reference, 48000.0f, 24.0f, static_cast<float>(24.0 * std::sqrt(1000.0))), 1);
    for (int i = 0; i < 1024; ++i) {
        const float x = pcm[i] < 0 ? pcm[i] / 32768.0f : pcm[i] / 32767.0f;
        ASSERT_NEAR(out[i], reference.Process(x), 1e-5) << i;
    }
}

}  // namespace
