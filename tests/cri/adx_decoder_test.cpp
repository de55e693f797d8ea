// ADX streams of the fixture builder through the ADX core and the voice's ADX
// decoder: bit for bit as the builder's own model of the decode, and close to the
// source signal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "cri/audio/ac_decoder.h"
#include "cri/audio/adx_core.h"
#include "support/ac_decoder_pump.h"
#include "support/cri_report_capture.h"
#include "tools/fixture/adx_encoder.h"

namespace {

std::vector<std::vector<float>> Signals(int channels, int samples, int rate) {
    std::vector<std::vector<float>> out;
    for (int c = 0; c < channels; ++c) {
        out.push_back(fixture::SineSweep(rate, samples, 200.0 + 50 * c, 4000.0 - 300 * c, 0.6 - 0.05 * c));
    }
    return out;
}

double SnrDb(const std::vector<float>& reference, const std::vector<float>& test) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        signal += double(reference[i]) * reference[i];
        const double e = double(test.at(i)) - reference[i];
        noise += e * e;
    }
    return 10.0 * std::log10(signal / std::max(noise, 1e-30));
}

void ExpectSameBits(const std::vector<float>& expected, const std::vector<float>& actual, const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        uint32_t a, b;
        std::memcpy(&a, &expected[i], 4);
        std::memcpy(&b, &actual[i], 4);
        ASSERT_EQ(a, b) << what << " sample " << i << ": " << expected[i] << " vs " << actual[i];
    }
}

TEST(AdxCoreTest, CoefficientsFromTheCutoff) {
    AdxDecoderState state;
    criAdxDec_Reset(&state);
    criAdxDec_SetCoefficients(&state, 500, 44100);
    EXPECT_EQ(state.coefficient1, 7334);
    EXPECT_EQ(state.coefficient2, -3283);
}

TEST(AdxCoreTest, VersionFourHeaderCarriesTheHistories) {
    fixture::AdxOptions o;
    o.version = 4;
    o.histories = {{100, 50}, {-3, 7}};
    const std::vector<uint8_t> stream = fixture::EncodeAdx(Signals(2, 64, 48000), o);
    AdxHeaderInfo info;
    ASSERT_EQ(criAdxDec_ParseHeader(stream.data(), static_cast<int32_t>(stream.size()), &info),
              fixture::AdxHeaderSize(o, 2));
    EXPECT_EQ(info.history1[0], 100);
    EXPECT_EQ(info.history2[0], 50);
    EXPECT_EQ(info.history1[1], -3);
    EXPECT_EQ(info.history2[1], 7);
    AdxDecoderState state;
    criAdxDec_Reset(&state);
    criAdxDec_SetHistory(&state, 0, info.history1[0], info.history2[0]);
    EXPECT_EQ(state.history[0][0], 100 / 32767.0f);
    EXPECT_EQ(state.history[0][1], 50 / 32767.0f);
    // A version-3 header leaves them at 0; a cut header is not parsed.
    o.version = 3;
    const std::vector<uint8_t> v3 = fixture::EncodeAdx(Signals(2, 64, 48000), o);
    ASSERT_GT(criAdxDec_ParseHeader(v3.data(), static_cast<int32_t>(v3.size()), &info), 0);
    EXPECT_EQ(info.history1[0], 0);
    EXPECT_EQ(criAdxDec_ParseHeader(v3.data(), 19, &info), 0);
    EXPECT_EQ(criAdxDec_ParseHeader(v3.data(), fixture::AdxHeaderSize(o, 2) - 1, &info), 0);
}

TEST(AdxCoreTest, WholeBlocksOnlyAndShortDataDecodesNothing) {
    fixture::AdxOptions o;
    const std::vector<uint8_t> stream = fixture::EncodeAdx(Signals(2, 256, 48000), o);
    AdxHeaderInfo info;
    const int32_t header = criAdxDec_ParseHeader(stream.data(), static_cast<int32_t>(stream.size()), &info);
    AdxDecoderState state;
    criAdxDec_Reset(&state);
    criAdxDec_SetChannels(&state, 2);
    std::vector<float> left(256), right(256);
    float* buffers[2] = {left.data(), right.data()};
    int32_t consumed = -1;
    EXPECT_EQ(criAdxDec_Decode(&state, 256, stream.data() + header, 2 * 17, &consumed, 2, buffers, 256), 0);
    EXPECT_EQ(consumed, 0);
    EXPECT_EQ(criAdxDec_Decode(&state, 33, stream.data() + header, 4 * 36, &consumed, 2, buffers, 256), 64);
    EXPECT_EQ(consumed, 2 * 36);
    // The end marker stops the decode; a channel count that differs is reported.
    const uint8_t marker[36] = {0x80, 0x01, 0x00, 0x0E};
    EXPECT_EQ(criAdxDec_Decode(&state, 256, marker, 36, &consumed, 2, buffers, 256), 0);
    EXPECT_EQ(criAdxDec_CheckEndMarker(marker, 18), 18);
    CriReportCapture capture;
    EXPECT_EQ(criAdxDec_Decode(&state, 256, stream.data() + header, 144, &consumed, 1, buffers, 256), 0);
    EXPECT_TRUE(capture.Has("E05122201A"));
}

struct AdxDecoderStreamCase {
    const char* what;
    int channels;
    int rate;
    int version;
    bool loop;
    bool movie;
};

TEST(AdxDecoderTest, BuilderStreamsDecodeBitForBitAsTheModel) {
    const AdxDecoderStreamCase cases[] = {
        {"mono v3", 1, 44100, 3, false, false},     {"stereo v3", 2, 48000, 3, true, false},
        {"stereo v4", 2, 48000, 4, false, false},   {"8 channels v4", 8, 24000, 4, true, false},
        {"movie header", 2, 48000, 3, false, true},
    };
    for (const AdxDecoderStreamCase& c : cases) {
        fixture::AdxOptions o;
        o.rate = c.rate;
        o.version = c.version;
        o.loop = c.loop;
        o.loopEnd = 1000;
        o.movieHeader = c.movie;
        if (c.version == 4) o.histories = {{100, 50}, {-3, 7}, {2000, -2000}};
        std::vector<std::vector<float>> model;
        const std::vector<uint8_t> stream = fixture::EncodeAdx(Signals(c.channels, 3001, c.rate), o, &model);
        AcDecoderPump pump(kCriAcCodecAdx);
        pump.Run(stream);
        ASSERT_EQ(pump.headerTotals, std::vector<uint32_t>{3001}) << c.what;
        EXPECT_EQ(pump.decoder()->channels, static_cast<uint32_t>(c.channels));
        EXPECT_EQ(pump.decoder()->sampleRate, static_cast<float>(c.rate));
        EXPECT_EQ(pump.decoder()->state, kCriAcEnded) << c.what;
        ASSERT_EQ(pump.samples.size(), static_cast<size_t>(c.channels)) << c.what;
        for (int ch = 0; ch < c.channels; ++ch) ExpectSameBits(model[ch], pump.samples[ch], c.what);
    }
}

TEST(AdxDecoderTest, SweepAt48kHzKeeps40dB) {
    const int rate = 48000;
    const std::vector<float> sweep = fixture::SineSweep(rate, rate, 200.0, 4000.0, 0.7);
    fixture::AdxOptions o;
    o.rate = rate;
    AcDecoderPump pump(kCriAcCodecAdx);
    pump.Run(fixture::EncodeAdx({sweep, sweep}, o), 4096);
    ASSERT_EQ(pump.samples.size(), 2u);
    EXPECT_GE(SnrDb(sweep, pump.samples[0]), 40.0);
    EXPECT_GE(SnrDb(sweep, pump.samples[1]), 40.0);
}

TEST(AdxDecoderTest, BackToBackStreamsPlayWithoutAGap) {
    fixture::AdxOptions a, b;
    a.rate = b.rate = 32000;
    b.version = 4;
    b.histories = {{-3, 7}};
    std::vector<std::vector<float>> modelA, modelB;
    std::vector<uint8_t> stream = fixture::EncodeAdx(Signals(1, 1000, 32000), a, &modelA);
    const std::vector<uint8_t> second = fixture::EncodeAdx({fixture::SineSweep(32000, 700, 900, 300, 0.3)}, b, &modelB);
    stream.insert(stream.end(), second.begin(), second.end());
    AcDecoderPump pump(kCriAcCodecAdx);
    pump.Run(stream);
    EXPECT_EQ(pump.headerTotals, (std::vector<uint32_t>{1000, 700}));
    std::vector<float> expected = modelA[0];
    expected.insert(expected.end(), modelB[0].begin(), modelB[0].end());
    ExpectSameBits(expected, pump.samples.at(0), "two streams");
}

TEST(AdxDecoderTest, HeaderSplitOverTheRingSeamIsAssembled) {
    fixture::AdxOptions o;
    o.movieHeader = true;  // 288 bytes, longer than the ring's extra area
    std::vector<std::vector<float>> model;
    const std::vector<uint8_t> stream = fixture::EncodeAdx(Signals(2, 500, 48000), o, &model);
    AcDecoderPump pump(kCriAcCodecAdx, 1024, 64);
    pump.Advance(900);
    pump.Run(stream);
    ASSERT_EQ(pump.headerTotals.size(), 1u);
    ExpectSameBits(model[0], pump.samples.at(0), "split header");
}

TEST(AdxDecoderTest, UndecodableHeadersAreRefusedAndTheStreamEnds) {
    struct Case {
        const char* what;
        size_t offset;  // channels at 7, block size at 5, bits at 6
        uint8_t value;
    } cases[] = {{"0 channels", 7, 0}, {"9 channels", 7, 9}, {"block size 17", 5, 17}, {"8 bits", 6, 8}};
    for (const Case& c : cases) {
        std::vector<uint8_t> stream = fixture::EncodeAdx(Signals(1, 300, 48000), fixture::AdxOptions{});
        stream[c.offset] = c.value;
        CriReportCapture capture;
        AcDecoderPump pump(kCriAcCodecAdx);
        pump.Run(stream);
        EXPECT_TRUE(capture.Has("E05122202A:Unsupported ADX stream header.")) << c.what;
        EXPECT_TRUE(pump.headerTotals.empty()) << c.what;
        EXPECT_TRUE(pump.samples.empty()) << c.what;
        EXPECT_EQ(pump.decoder()->state, kCriAcEnded) << c.what;
        EXPECT_EQ(criSj_GetDataSize(pump.input()), 0) << c.what;
    }
}

TEST(AdxDecoderTest, FullOutputRingsDecodeAndReleaseNothing) {
    fixture::AdxOptions o;
    AcDecoderPump pump(kCriAcCodecAdx, 8192, 1024, 16);  // rings of 16 floats: less than one block
    pump.Run(fixture::EncodeAdx(Signals(1, 300, 48000), o), 512, false);
    EXPECT_EQ(pump.headerTotals.size(), 1u);
    EXPECT_TRUE(pump.samples.empty());
    EXPECT_EQ(criSj_GetDataSize(pump.input()), static_cast<int32_t>(10 * 18 + 18));  // blocks and end marker
}

TEST(AdxDecoderTest, StoppedDecoderDecodesNothing) {
    fixture::AdxOptions o;
    AcDecoderPump pump(kCriAcCodecAdx);
    pump.decoder()->runRequest = 0;
    pump.Run(fixture::EncodeAdx(Signals(1, 300, 48000), o));
    EXPECT_EQ(pump.decoder()->state, kCriAcStopped);
    EXPECT_TRUE(pump.samples.empty());
}

// A voice's input ring can be smaller than the header: the header is taken into
// the decoder's staging copy as it arrives (here 3 bytes at a time, so even the size
// field arrives in two pieces).
TEST(AdxDecoderTest, AHeaderLongerThanTheInputRingParsesAsItArrives) {
    fixture::AdxOptions o;
    o.movieHeader = true;
    const std::vector<uint8_t> stream = fixture::EncodeAdx({std::vector<float>(500, 0.25f)}, o);
    AcDecoderPump pump(kCriAcCodecAdx, 3, 0);
    pump.Run(std::vector<uint8_t>(stream.begin(), stream.begin() + fixture::AdxHeaderSize(o, 1)), 32, false);
    for (int i = 0; i < 200 && pump.headerTotals.empty(); ++i) {
        pump.Feed();
        pump.decoder()->Decode(32);
    }
    EXPECT_EQ(pump.headerTotals, std::vector<uint32_t>{500});
    EXPECT_EQ(pump.decoder()->channels, 1u);
}

}  // namespace
