// Stream players: linear PCM through a joint comes out sample for sample, levels,
// resampling by rate and pitch, pause, header statuses and the timed stand-in.
#include "cri/adx/adxt.h"

#include <gtest/gtest.h>

#include "support/cri_reports.h"

#include <cmath>
#include <string>
#include <vector>

#include "cri/adx/sj.h"
#include "port/byte_order.h"
#include "tools/fixture/adx_encoder.h"

namespace {

// Interleaved little-endian 16-bit samples.
std::vector<uint8_t> Pcm(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes;
    for (int16_t s : samples) {
        bytes.push_back(static_cast<uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    return bytes;
}

float Expected(int16_t v) { return v < 0 ? v / 32768.0f : v / 32767.0f; }

// A common stream header: 0x80 0x00, size - 4, encoding 3, block 18, 4 bits, channels, rate, total.
std::vector<uint8_t> AdxHeader(int channels, uint32_t rate, uint32_t total, uint16_t size = 0x20) {
    std::vector<uint8_t> h(size + 4, 0);
    h[0] = 0x80;
    h[2] = static_cast<uint8_t>(size >> 8);
    h[3] = static_cast<uint8_t>(size);
    h[4] = 3;
    h[5] = 18;
    h[6] = 4;
    h[7] = static_cast<uint8_t>(channels);
    for (int i = 0; i < 4; ++i) h[8 + i] = static_cast<uint8_t>(rate >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) h[12 + i] = static_cast<uint8_t>(total >> (24 - 8 * i));
    h[18] = 4;
    return h;
}

class AdxtTest : public ::testing::Test {
protected:
    CriReports reports_;
    void SetUp() override {
        SJ_Init();
        SJMEM_Init();
        ADXT_Init();
        work_.resize(AdxtWorkSize(2) + 16);
        adxt_ = ADXT_Create(2, work_.data(), static_cast<int32_t>(work_.size()));
        ASSERT_NE(adxt_, nullptr);
    }
    void TearDown() override {
        ADXT_Finish();
        SJMEM_Finish();
        SJ_Finish();
    }
    // Starts a PCM stream over a memory joint of `bytes`.
    void StartPcm(const std::vector<uint8_t>& bytes, int32_t channels, int32_t rate) {
        data_ = bytes;
        sj_ = SJMEM_Create(data_.data(), static_cast<int32_t>(data_.size()));
        ADXT_SetDecMode(adxt_, kAdxtDecModePcm);
        ASSERT_EQ(adxt_SetOutNch(adxt_, channels), 0);
        ASSERT_EQ(adxt_SetOutSfreq(adxt_, rate), 0);
        ADXT_StartSj(adxt_, sj_);
        ADXT_TermSupply(adxt_);
    }
    std::vector<float> Render(int32_t frames) {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        ADXT_RenderOutput(out.data(), frames, 2);
        return out;
    }
    std::vector<uint8_t> work_, data_;
    ADXT adxt_ = nullptr;
    SJ sj_ = nullptr;
};

std::vector<int16_t> AdxtRamp(int frames, int channels) {
    std::vector<int16_t> s(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>((i * 2654435761u) >> 16);
    return s;
}

TEST_F(AdxtTest, PcmAtTheOutputRateComesOutSampleForSampleAtLevelZero) {
    std::vector<int16_t> in = AdxtRamp(640, 2);
    StartPcm(Pcm(in), 2, 48000);
    EXPECT_EQ(ADXT_GetStat(adxt_), kAdxtStatPlaying);
    std::vector<float> out = Render(5 * 128);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_EQ(out[i], Expected(in[i])) << i;
    std::vector<float> after = Render(128);
    EXPECT_EQ(ADXT_GetStat(adxt_), kAdxtStatPlayEnd);
    for (float v : after) ASSERT_EQ(v, 0.0f);
    int32_t samples, rate;
    ADXT_GetTime(adxt_, &samples, &rate);
    EXPECT_EQ(samples, 640);
    EXPECT_EQ(rate, 48000);
}

TEST_F(AdxtTest, MinusSixtyIsHalfAmplitude) {
    std::vector<int16_t> in(256 * 2, 20000);
    StartPcm(Pcm(in), 2, 48000);
    ADXT_SetOutVol(adxt_, -60);
    std::vector<float> out = Render(256);
    for (float v : out) ASSERT_NEAR(v / Expected(20000), 0.5, 0.005);
}

TEST_F(AdxtTest, MonoPlaysOnBothSides) {
    std::vector<int16_t> in = AdxtRamp(128, 1);
    StartPcm(Pcm(in), 1, 48000);
    std::vector<float> out = Render(128);
    for (int i = 0; i < 128; ++i) {
        ASSERT_EQ(out[2 * i], Expected(in[i]));
        ASSERT_EQ(out[2 * i + 1], Expected(in[i]));
    }
}

TEST_F(AdxtTest, RateAndPitchSetTheOutputLength) {
    struct Case {
        int32_t rate, cents, expected_frames;
    } cases[] = {{48000, 0, 1024}, {24000, 0, 2048}, {48000, 1200, 512}, {96000, -1200, 1024}, {12000, 1200, 2048}};
    for (const Case& c : cases) {
        ADXT_Stop(adxt_);
        SJ_Destroy(sj_);
        StartPcm(Pcm(std::vector<int16_t>(1024, 1000)), 1, c.rate);
        ADXT_SetPitch(adxt_, 0, c.cents);
        int32_t frames = 0;
        while (ADXT_GetStat(adxt_) != kAdxtStatPlayEnd && frames < 10000) {
            Render(128);
            frames += 128;
        }
        EXPECT_EQ(frames, c.expected_frames) << c.rate << " " << c.cents;
        ADXT_Stop(adxt_);
    }
}

TEST_F(AdxtTest, HalfRateGivesTwiceTheSamplesBetweenTheInputValues) {
    std::vector<int16_t> in = {0, 1000, 2000, 3000};
    StartPcm(Pcm(in), 1, 24000);
    std::vector<float> out = Render(8);
    const float expected[] = {0, 500, 1000, 1500, 2000, 2500, 3000, 1500};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[2 * i], expected[i] / 32767.0f, 1e-6) << i;
}

TEST_F(AdxtTest, PauseSilencesAndStopsTheClock) {
    std::vector<int16_t> in = AdxtRamp(1024, 2);
    StartPcm(Pcm(in), 2, 48000);
    Render(256);
    ADXT_Pause(adxt_, 1);
    std::vector<float> paused = Render(256);
    for (float v : paused) ASSERT_EQ(v, 0.0f);
    int32_t samples, rate;
    ADXT_GetTime(adxt_, &samples, &rate);
    EXPECT_EQ(samples, 256);
    ADXT_Pause(adxt_, 0);
    std::vector<float> resumed = Render(128);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(resumed[i], Expected(in[512 + i])) << i;
}

TEST_F(AdxtTest, AnAdxHeaderWithoutDecoderEndsOnTime) {
    // 96,000 samples at 48,000 Hz: two seconds.
    data_ = AdxHeader(2, 48000, 96000);
    sj_ = SJMEM_Create(data_.data(), static_cast<int32_t>(data_.size()));
    ADXT_StartSj(adxt_, sj_);
    EXPECT_EQ(ADXT_GetStat(adxt_), kAdxtStatPlaying);
    EXPECT_EQ(adxt_GetNumSmpl(adxt_), 96000);
    EXPECT_EQ(adxt_GetSfreq(adxt_), 48000);
    EXPECT_EQ(adxt_GetNumChan(adxt_), 2);
    for (int i = 0; i < 96000 / 128 - 1; ++i) Render(128);
    EXPECT_NE(ADXT_GetStat(adxt_), kAdxtStatPlayEnd);
    Render(128);
    EXPECT_EQ(ADXT_GetStat(adxt_), kAdxtStatPlayEnd);
    int32_t samples, rate;
    ADXT_GetTime(adxt_, &samples, &rate);
    EXPECT_EQ(samples, 96000);
}

TEST_F(AdxtTest, BadHeadersGiveStatusSix) {
    struct Case {
        int channels;
        uint16_t size;
        size_t cut;
    } cases[] = {
        {0, 0x20, 0}, {9, 0x20, 0}, {2, 0x200, 0} /* header longer than the data */, {2, 0x20, 10} /* cut short */};
    for (const Case& c : cases) {
        ADXT_Stop(adxt_);
        if (sj_) SJ_Destroy(sj_);
        data_ = AdxHeader(c.channels, 48000, 1000, 0x20);
        if (c.size != 0x20) data_[2] = static_cast<uint8_t>(c.size >> 8), data_[3] = static_cast<uint8_t>(c.size);
        if (c.cut) data_.resize(c.cut);
        sj_ = SJMEM_Create(data_.data(), static_cast<int32_t>(data_.size()));
        ADXT_StartSj(adxt_, sj_);
        ADXT_TermSupply(adxt_);
        Render(128);
        EXPECT_EQ(ADXT_GetStat(adxt_), kAdxtStatError) << c.channels << " " << c.size << " " << c.cut;
        EXPECT_NE(ADXT_GetErrCode(adxt_), 0);
    }
}

TEST_F(AdxtTest, PcmSettingsRefuseOutOfRangeValues) {
    EXPECT_EQ(adxt_SetOutNch(adxt_, 9), -1);
    EXPECT_EQ(reports_.texts.back(), "E2009072771 : The number of channels is out of range.");
    EXPECT_EQ(adxt_SetOutBps(adxt_, 18), -1);
    EXPECT_EQ(reports_.texts.back(), "E2009072772 : The number of bits is out of range.");
    EXPECT_EQ(adxt_SetOutBps(adxt_, 24), 0);
    EXPECT_EQ(adxt_SetOutSfreq(nullptr, 48000), -1);
    EXPECT_EQ(ADXT_GetStat(nullptr), -1);
    // Eight channels are taken by a player made for eight; a player made for
    // two has rings for two only, so it refuses more than that.
    std::vector<uint8_t> work8(AdxtWorkSize(8) + 16);
    ADXT eight = ADXT_Create(8, work8.data(), static_cast<int32_t>(work8.size()));
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(adxt_SetOutNch(eight, 8), 0);
    EXPECT_EQ(adxt_SetOutNch(adxt_, 3), -1);
    EXPECT_EQ(reports_.texts.back(), "E2009072771 : The number of channels is out of range.");
    ADXT_Destroy(eight);
}

TEST_F(AdxtTest, PlayersRunOutAndANeedsEnoughWork) {
    std::vector<uint8_t> small(AdxtWorkSize(2) - 1);
    EXPECT_EQ(ADXT_Create(2, small.data(), static_cast<int32_t>(small.size())), nullptr);
    std::vector<std::vector<uint8_t>> works;
    int made = 1;
    for (;;) {
        works.emplace_back(AdxtWorkSize(1));
        if (!ADXT_Create(1, works.back().data(), static_cast<int32_t>(works.back().size()))) break;
        ++made;
    }
    EXPECT_EQ(made, kAdxtMaxPlayers);
}

// The loop of a header: its samples as written, its bytes those of the blocks
// (18 bytes per channel for 32 samples) after the header that hold its first and
// its last sample.
TEST(AdxtReadLoopTest, TheLoopSamplesAndTheBytesOfTheirBlocks) {
    const struct {
        int32_t channels, version, total, start, end;
    } cases[] = {
        {1, 3, 960, 0, 960}, {2, 3, 960, 40, 900}, {2, 4, 960, 32, 64}, {6, 4, 640, 100, 101}, {8, 4, 640, 639, 640}};
    for (const auto& c : cases) {
        fixture::AdxOptions o;
        o.version = c.version;
        o.loop = true;
        o.loopStart = c.start;
        o.loopEnd = c.end;
        const std::vector<uint8_t> s =
            fixture::EncodeAdx(std::vector<std::vector<float>>(c.channels, std::vector<float>(c.total, 0.1f)), o);
        const int32_t headerSize = byte_order::ReadBe16(s.data() + 2) + 4;
        AdxtLoop loop{};
        ASSERT_TRUE(ADXT_ReadLoop(s.data(), static_cast<int32_t>(s.size()), &loop)) << c.channels << " channels";
        EXPECT_EQ(loop.start_sample, c.start);
        EXPECT_EQ(loop.end_sample, c.end);
        EXPECT_EQ(loop.start_byte, headerSize + c.start / 32 * 18 * c.channels) << c.channels << " channels";
        EXPECT_EQ(loop.end_byte, headerSize + (c.end + 31) / 32 * 18 * c.channels) << c.channels << " channels";
        // The first 80 bytes hold the loop block of every layout.
        EXPECT_TRUE(ADXT_ReadLoop(s.data(), kAdxtLoopHeaderBytes, &loop)) << c.channels << " channels";
    }
}

TEST(AdxtReadLoopTest, ALoopTheStreamCannotPlayIsNoLoop) {
    fixture::AdxOptions o;
    o.loop = true;
    o.loopStart = 64;
    o.loopEnd = 640;
    const std::vector<uint8_t> v3 = fixture::EncodeAdx({std::vector<float>(960, 0.1f)}, o);
    o.version = 4;
    const std::vector<uint8_t> v4 = fixture::EncodeAdx({std::vector<float>(960, 0.1f)}, o);
    AdxtLoop loop{};
    ASSERT_TRUE(ADXT_ReadLoop(v3.data(), static_cast<int32_t>(v3.size()), &loop));
    ASSERT_TRUE(ADXT_ReadLoop(v4.data(), static_cast<int32_t>(v4.size()), &loop));
    // A big-endian 32-bit value written at a byte (the loop block at byte 20, or 32
    // for version 4: the loop flag at +2, start sample at +8, end sample at +16),
    // or the stream cut to its first bytes.
    const struct {
        const char* what;
        const std::vector<uint8_t>& base;
        size_t at;
        uint32_t value;
        int32_t length;  // bytes given: 0 the whole stream (and the value written), else not written
    } cases[] = {
        {"the loop flag 0", v3, 20 + 2, 0x00000000u, 0},
        {"the loop flag 2", v4, 32 + 2, 0x00020000u, 0},
        {"a loop end past the samples", v3, 20 + 16, 961, 0},
        {"a loop end of 0", v4, 32 + 16, 0, 0},
        {"a loop start at its end", v3, 20 + 8, 640, 0},
        {"a loop start after its end", v4, 32 + 8, 641, 0},
        {"a start the sign bit would make negative", v3, 20 + 8, 0x80000000u, 0},
        {"a header of 44 bytes, too small for the block", v3, 0, 0x80000028u, 0},
        {"a version 4 header of 56 bytes", v4, 0, 0x80000034u, 0},
        {"the AHX encoding", v3, 4, 0x11120401u, 0},
        {"another block size", v3, 4, 0x03200401u, 0},
        {"another sample width", v3, 4, 0x03120801u, 0},
        {"not a header", v3, 0, 0x00000000u, 0},
        {"the bytes before the block's end only", v3, 0, 0, 43},
        {"the bytes before the block's end only (version 4)", v4, 0, 0, 55},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> s = c.base;
        if (c.length == 0)
            for (int i = 0; i < 4; ++i) s[c.at + i] = static_cast<uint8_t>(c.value >> (24 - 8 * i));
        loop = AdxtLoop{-1, -1, -1, -1};
        EXPECT_FALSE(ADXT_ReadLoop(s.data(), c.length != 0 ? c.length : static_cast<int32_t>(s.size()), &loop))
            << c.what;
        EXPECT_EQ(loop.end_sample, -1) << c.what << ": nothing is filled";
    }
    EXPECT_FALSE(ADXT_ReadLoop(nullptr, 64, &loop));
}

}  // namespace
