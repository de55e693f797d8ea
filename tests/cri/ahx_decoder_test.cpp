// AHX streams of the fixture builder through the voice's AHX decoder, compared with
// the reference decoder on the same Layer II frames: the reference outputs every
// sample of every frame, this decoder drops the first 480 (the synthesis delay).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cri/audio/ac_decoder.h"
#include "cri/audio/ahx_core.h"
#include "cri/base/cri_sj.h"
#include "cri/base/cri_sj_mediator.h"
#include "support/ac_decoder_pump.h"
#include "support/cri_report_capture.h"
#include "support/reference_decoder.h"
#include "tools/fixture/adx_encoder.h"
#include "tools/fixture/layer2_encoder.h"

namespace {

std::vector<float> DecodeAhx(const std::vector<uint8_t>& stream, AcDecoderPump* pump) {
    pump->Run(stream, 1024);
    return pump->samples.empty() ? std::vector<float>{} : pump->samples[0];
}

void ExpectMatchesReference(const std::vector<uint8_t>& frames, int32_t frameCount, int32_t total, const char* what) {
    const std::vector<float> reference = reference::Decode(frames);
    ASSERT_EQ(reference.size(), static_cast<size_t>(frameCount) * 1152) << what;
    AcDecoderPump pump(kCriAcCodecAhx);
    const std::vector<float> ours = DecodeAhx(fixture::WriteAhxStream(frames, 24000, total), &pump);
    const size_t count = std::min<size_t>(total, static_cast<size_t>(frameCount) * 1152 - 480);
    ASSERT_EQ(ours.size(), count) << what;
    const double tolerance = 1.0 / 16384.0;
    double worst = 0, peak = 0;
    for (size_t i = 0; i < count; ++i) {
        worst = std::max(worst, std::fabs(double(ours[i]) - reference[i + 480]));
        peak = std::max(peak, std::fabs(double(reference[i + 480])));
    }
    EXPECT_LE(worst, tolerance) << what;
    EXPECT_GT(peak, 0.01) << what;  // the comparison is over sound, not silence
}

TEST(AhxDecoderTest, SweepMatchesTheReferenceWithAndWithoutCrcWords) {
    REQUIRE_REFERENCE_DECODER();
    const std::vector<float> sweep = fixture::SineSweep(24000, 24000, 200.0, 4000.0, 0.5);
    for (bool crc : {false, true}) {
        fixture::Layer2Options o;
        o.crc = crc;
        const std::vector<uint8_t> frames = fixture::EncodeLayer2(sweep, o);
        const int32_t count = static_cast<int32_t>(frames.size() / 192);
        ExpectMatchesReference(frames, count, 24000, crc ? "with CRC" : "without CRC");
        // A total that reaches past the frames: everything the frames hold.
        ExpectMatchesReference(frames, count, 1 << 20, "long total");
    }
}

TEST(AhxDecoderTest, EveryClassFramesMatchTheReference) {
    REQUIRE_REFERENCE_DECODER();
    fixture::Layer2Options o;
    o.bitrateIndex = 14;
    std::vector<uint8_t> frames;
    const std::vector<fixture::Layer2Frame> contents = fixture::Layer2EveryClassFrames();
    for (const fixture::Layer2Frame& f : contents) {
        const std::vector<uint8_t> bytes = fixture::WriteLayer2Frame(f, o);
        frames.insert(frames.end(), bytes.begin(), bytes.end());
    }
    const int32_t count = static_cast<int32_t>(contents.size());
    ExpectMatchesReference(frames, count, count * 1152, "every class");
}

TEST(AhxDecoderTest, BuilderCrcWordsAreRight) {
    REQUIRE_REFERENCE_DECODER();
    fixture::Layer2Options o;
    o.crc = true;
    std::vector<uint8_t> frames = fixture::EncodeLayer2(fixture::SineSweep(24000, 4000, 300.0, 3000.0, 0.5), o);
    EXPECT_EQ(frames[1], 0xF4);  // protection bit 0
    EXPECT_EQ(reference::CrcCheckMessages(frames).find("CRC mismatch"), std::string::npos);
    frames[192 + 5] ^= 0x01;  // the second frame's CRC word
    EXPECT_NE(reference::CrcCheckMessages(frames).find("CRC mismatch"), std::string::npos);
}

std::vector<uint8_t> Frames(int32_t count, const std::vector<float>& pcm) {
    fixture::Layer2Options o;
    std::vector<uint8_t> frames = fixture::EncodeLayer2(pcm, o);
    frames.resize(static_cast<size_t>(count) * 192);
    return frames;
}

TEST(AhxDecoderTest, DelayAndTotalBoundTheOutput) {
    const std::vector<float> tone = fixture::SineSweep(24000, 6000, 500.0, 900.0, 0.5);
    struct Case {
        const char* what;
        int32_t frames, total;
        size_t expected;
    } cases[] = {{"one frame", 1, 100000, 672}, {"total of 1,000", 4, 1000, 1000}, {"total of 0", 2, 0, 0}};
    for (const Case& c : cases) {
        AcDecoderPump pump(kCriAcCodecAhx);
        const std::vector<float> out =
            DecodeAhx(fixture::WriteAhxStream(Frames(c.frames, tone), 24000, c.total), &pump);
        EXPECT_EQ(out.size(), c.expected) << c.what;
        EXPECT_EQ(pump.headerTotals, std::vector<uint32_t>{static_cast<uint32_t>(c.total)}) << c.what;
        EXPECT_EQ(pump.decoder()->state, kCriAcEnded) << c.what;
    }
}

TEST(AhxDecoderTest, StereoFrameStallsDecoding) {
    const std::vector<float> tone = fixture::SineSweep(24000, 6000, 500.0, 900.0, 0.5);
    std::vector<uint8_t> frames = Frames(3, tone);
    frames[192 + 3] &= 0x3F;  // the second frame in mode 0 (stereo)
    AcDecoderPump pump(kCriAcCodecAhx);
    const std::vector<float> out = DecodeAhx(fixture::WriteAhxStream(frames, 24000, 100000), &pump);
    EXPECT_EQ(out.size(), 672u);
    EXPECT_NE(pump.decoder()->state, kCriAcEnded);
}

TEST(AhxDecoderTest, SubbandOneAllocation15DecodesToZero) {
    for (int allocation : {15, 14}) {
        fixture::Layer2Frame f;
        f.allocation[1] = static_cast<uint8_t>(allocation);
        f.scfsi[1] = 2;
        f.scalefactor[1][0] = 6;
        for (int gr = 0; gr < 12; ++gr) {
            for (int i = 0; i < 3; ++i) f.codes[1][gr][i] = static_cast<uint16_t>((gr * 977 + i * 331) % 8000);
        }
        fixture::Layer2Options o;
        o.bitrateIndex = 8;
        std::vector<uint8_t> frames;
        for (int n = 0; n < 2; ++n) {
            const std::vector<uint8_t> bytes = fixture::WriteLayer2Frame(f, o);
            frames.insert(frames.end(), bytes.begin(), bytes.end());
        }
        AcDecoderPump pump(kCriAcCodecAhx);
        const std::vector<float> out = DecodeAhx(fixture::WriteAhxStream(frames, 24000, 2 * 1152), &pump);
        ASSERT_EQ(out.size(), 2u * 1152 - 480);
        const float peak = std::fabs(
            *std::max_element(out.begin(), out.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
        if (allocation == 15) EXPECT_EQ(peak, 0.0f);
        else EXPECT_GT(peak, 0.01f);
    }
}

TEST(AhxDecoderTest, HeadersTheDecoderCannotTakeAreReportedAndStaySilent) {
    const std::vector<float> tone = fixture::SineSweep(24000, 3000, 500.0, 900.0, 0.5);
    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
        const char* report;
    } cases[] = {
        {"two channels", 7, 2, "E2008011107:Can not decode multichannel AHX data."},
        {"version 5", 18, 5, "E2008011105:Unsupported codec version. (AHX Decoder)"},
        {"channel byte's top bit", 7, 0x81, "E2008011106:Invalid AHX data."},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> stream = fixture::WriteAhxStream(Frames(2, tone), 24000, 2304);
        stream[c.offset] = c.value;
        CriReportCapture capture;
        AcDecoderPump pump(kCriAcCodecAhx);
        EXPECT_TRUE(DecodeAhx(stream, &pump).empty()) << c.what;
        EXPECT_TRUE(capture.Has(c.report)) << c.what;
        EXPECT_EQ(pump.decoder()->state, kCriAcEnded) << c.what;
    }
}

TEST(AhxDecoderTest, OverlongStreamHeaderIsSkippedWithoutOutput) {
    const std::vector<float> tone = fixture::SineSweep(24000, 3000, 500.0, 900.0, 0.5);
    std::vector<uint8_t> stream = fixture::WriteAhxStream(Frames(2, tone), 24000, 2304);
    // A header length of 600: 564 more header bytes before the frames.
    stream.insert(stream.begin() + 36, 564, 0);
    stream[2] = 600 >> 8;
    stream[3] = 600 & 0xFF;
    AcDecoderPump pump(kCriAcCodecAhx);
    EXPECT_TRUE(DecodeAhx(stream, &pump).empty());
}

}  // namespace

namespace {

// The stream decoder on its own: the whole stream on a unified joint, samples into a ring.
struct DirectAhx {
    explicit DirectAhx(std::vector<uint8_t> bytes) : stream(std::move(bytes)) {
        const CriSjUniConfig uniConfig{0, 1, 8};
        uni = criSjUni_Create(&uniConfig, uniWork, sizeof uniWork);
        CriSjChunk all{stream.data(), static_cast<uint32_t>(stream.size())};
        criSj_PutChunk(&uni->base, 1, &all);
        const CriSjRbfConfig ringConfig{0, 96 * 4 * 8, 0, 16, "out"};
        ring = criSjRbf_Create(&ringConfig, ringWork, sizeof ringWork);
        SjMediator* in = criSjMediator_Create(mediatorWork[0], kSjMediatorWorkSize);
        SjMediator* out = criSjMediator_Create(mediatorWork[1], kSjMediatorWorkSize);
        criSjMediator_SetSj(in, &uni->base);
        criSjMediator_SetSj(out, &ring->base);
        SJ outputs[1] = {&out->base};
        AHXSJD_Init();
        ahx = AHXSJD_Create(&in->base, 1, outputs, work, sizeof work);
    }
    ~DirectAhx() {
        AHXSJD_Destroy(ahx);
        AHXSJD_Finish();
    }
    // Runs steps until finished or idle; returns the samples that reached the ring.
    size_t Run() {
        size_t samples = 0;
        for (int i = 0; i < 2000 && AHXSJD_GetStat(ahx) != kAhxsjdFinished; ++i) {
            AHXSJD_ExecServer(ahx);
            CriSjChunk c;
            criSj_GetAllData(&ring->base, &c);
            samples += c.size / 4;
            criSj_PutChunk(&ring->base, 0, &c);
        }
        return samples;
    }
    std::vector<uint8_t> stream;
    CriSjUni* uni = nullptr;
    CriSjRbf* ring = nullptr;
    AHXSJD ahx = nullptr;
    alignas(8) uint8_t uniWork[512];
    alignas(16) uint8_t ringWork[4096];
    alignas(8) uint8_t mediatorWork[2][kSjMediatorWorkSize];
    alignas(32) uint8_t work[12288];
};

TEST(AhxStreamDecoderTest, WritesFloatsFromCreationAndRefusesOtherWidths) {
    const std::vector<float> tone = fixture::SineSweep(24000, 6000, 500.0, 900.0, 0.5);
    DirectAhx d(fixture::WriteAhxStream(Frames(3, tone), 24000, 2000));
    ASSERT_NE(d.ahx, nullptr);
    EXPECT_EQ(AHXSJD_SetOutputBits(d.ahx, 16), -1);
    AHXSJD_Start(d.ahx);
    EXPECT_EQ(AHXSJD_GetStat(d.ahx), kAhxsjdWaitingHeader);
    EXPECT_EQ(d.Run(), 2000u);
    EXPECT_EQ(AHXSJD_GetStat(d.ahx), kAhxsjdFinished);
    EXPECT_EQ(AHXSJD_GetDecodedSamples(d.ahx), 2000);
    EXPECT_EQ(AHXSJD_GetSampleRate(d.ahx), 24000);
}

TEST(AhxStreamDecoderTest, TotalOfZeroFinishesWithoutOutput) {
    const std::vector<float> tone = fixture::SineSweep(24000, 6000, 500.0, 900.0, 0.5);
    DirectAhx d(fixture::WriteAhxStream(Frames(2, tone), 24000, 0));
    AHXSJD_Start(d.ahx);
    EXPECT_EQ(d.Run(), 0u);
    EXPECT_EQ(AHXSJD_GetStat(d.ahx), kAhxsjdFinished);
}

TEST(AhxStreamDecoderTest, TooSmallWorkAreaIsRefused) {
    alignas(8) uint8_t work[64];
    const CriSjUniConfig config{0, 1, 2};
    alignas(8) uint8_t uniWork[256];
    CriSjUni* uni = criSjUni_Create(&config, uniWork, sizeof uniWork);
    alignas(8) uint8_t mediatorWork[kSjMediatorWorkSize];
    SjMediator* in = criSjMediator_Create(mediatorWork, sizeof mediatorWork);
    criSjMediator_SetSj(in, &uni->base);
    EXPECT_EQ(AHXSJD_Create(&in->base, 0, nullptr, work, sizeof work), nullptr);
}

}  // namespace
