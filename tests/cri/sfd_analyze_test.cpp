// Telling a movie's format from its first bytes: program streams (both pack
// sizes), bare MPEG video, bare ADX, MPEG audio and transport streams; and that
// nothing is read outside the bytes given.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cri/sofdec/sfd.h"
#include "cri/sofdec/sfd_supply.h"
#include "support/reference_decoder.h"
#include "tools/fixture/adx_encoder.h"
#include "tools/fixture/movie_writer.h"

namespace {

SfdStreamInfo Analyze(const std::vector<uint8_t>& bytes, size_t limit = 65536) {
    SfdStreamInfo info{};
    // An exact-size copy, so that a read past the end shows in the sanitizer build.
    std::vector<uint8_t> copy(bytes.begin(),
                              bytes.begin() + static_cast<std::ptrdiff_t>(std::min(limit, bytes.size())));
    sfd_AnalyzeHeader(copy.empty() ? nullptr : copy.data(), static_cast<int32_t>(copy.size()), &info);
    return info;
}

TEST(SfdAnalyzeTest, ProgramStreamsAndTheirVariants) {
    REQUIRE_REFERENCE_DECODER();
    std::vector<uint8_t> video;
    const fixture::MuxedMovie m = fixture::MakeMv320(2, 0, &video);
    ASSERT_FALSE(m.file.empty());
    SfdStreamInfo info = Analyze(m.file);
    EXPECT_EQ(info.found, 1);
    EXPECT_EQ(info.elementary, 1);
    EXPECT_EQ(info.system, kSfdSysProgram);
    EXPECT_EQ(info.pack_size, 2048);
    EXPECT_EQ(info.video, kSfdVideoMpeg);
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    EXPECT_EQ(info.frame_rate, 29970);
    EXPECT_EQ(info.audio, kSfdAudioAdxt);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.rate, 48000);

    fixture::Mv320Variant longSectors;
    longSectors.sectorSize = 2324;
    info = Analyze(fixture::MakeMv320(2, 0, nullptr, nullptr, longSectors).file);
    EXPECT_EQ(info.system, kSfdSysProgram);
    EXPECT_EQ(info.pack_size, 2324);
    EXPECT_EQ(info.width, 320);

    // The bare video stream: the sequence header's own values.
    info = Analyze(video);
    EXPECT_EQ(info.system, kSfdSysNone);
    EXPECT_EQ(info.video, kSfdVideoMpeg);
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    EXPECT_EQ(info.frame_rate, 29970);
    EXPECT_EQ(info.bit_rate, 143750);
    EXPECT_EQ(info.vbv_size, 40960);
    // Cut inside the sequence header: not recognised.
    info = Analyze(video, 10);
    EXPECT_EQ(info.found, 0);
}

TEST(SfdAnalyzeTest, BareAudio) {
    REQUIRE_REFERENCE_DECODER();
    fixture::AdxOptions ao;
    ao.rate = 48000;
    ao.movieHeader = true;
    std::vector<uint8_t> adx = fixture::EncodeAdx(fixture::SampleMusic(48000, 4800), ao);
    // Found at any of the four alignments.
    for (int shift : {0, 1, 2, 3, 6}) {
        std::vector<uint8_t> shifted(static_cast<size_t>(shift), 0x11);
        shifted.insert(shifted.end(), adx.begin(), adx.end());
        const SfdStreamInfo info = Analyze(shifted);
        EXPECT_EQ(info.audio, kSfdAudioAdxt) << shift;
        EXPECT_EQ(info.channels, 2) << shift;
        EXPECT_EQ(info.rate, 48000) << shift;
    }
    EXPECT_EQ(Analyze(adx, 287).found, 0);  // the header needs 288 bytes

    const std::vector<uint8_t> tone = fixture::EncodeTestTone();
    ASSERT_GE(tone.size(), 4u);
    SfdStreamInfo info = Analyze(tone);
    EXPECT_EQ(info.audio, kSfdAudioAdxt);  // Layer II goes to the ADX player
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.rate, 48000);
    EXPECT_EQ(Analyze(tone, 3).found, 0);
    std::vector<uint8_t> mono = tone;
    mono[3] |= 0xC0;  // mode 3
    EXPECT_EQ(Analyze(mono).channels, 1);
    std::vector<uint8_t> badRate = tone;
    badRate[2] |= 0x0C;  // sampling index 3
    EXPECT_EQ(Analyze(badRate).found, 0);
}

TEST(SfdAnalyzeTest, TransportStreamAndNothing) {
    REQUIRE_REFERENCE_DECODER();
    std::vector<uint8_t> video, tone;
    const std::vector<uint8_t> ts = fixture::MakeMv320Ts(&video, &tone);
    ASSERT_FALSE(ts.empty());
    const SfdStreamInfo info = Analyze(ts);
    EXPECT_EQ(info.system, kSfdSysTransport);
    EXPECT_EQ(info.video, kSfdVideoMpeg);
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);

    std::mt19937 rng(25);
    std::vector<uint8_t> noise(2047);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
    EXPECT_EQ(Analyze(noise).found, 0);
    EXPECT_EQ(Analyze({}).found, 0);
}

}  // namespace
