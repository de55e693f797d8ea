// Exact pictures: the fixture builder's DC-only I pictures and repeat P and B
// pictures decode to the builder's planes with both block pipelines, and the
// reference decoder agrees with the builder.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/support/mpv_player.h"
#include "tools/fixture/mpeg_video_writer.h"

namespace {

using MpvPictureTest = mpvtest::DecoderTest;

std::vector<fixture::MpegDcLevels> MpvPictureLevels(int width, int height, unsigned seed) {
    const uint8_t fixed[] = {0, 1, 127, 128, 254, 255};
    std::mt19937 rng(seed);
    std::vector<fixture::MpegDcLevels> levels;
    const int count = ((width + 15) / 16) * ((height + 15) / 16);
    for (int i = 0; i < count; ++i) {
        auto pick = [&](int k) { return i < 6 ? fixed[(i + k) % 6] : static_cast<uint8_t>(rng()); };
        levels.push_back({pick(0), pick(2), pick(4)});
    }
    return levels;
}

struct Size {
    int width, height;
};

// I (display 0), P repeating it (display 2), B repeating its forward reference (display 1).
std::vector<uint8_t> Stream(const Size& s, const std::vector<fixture::MpegDcLevels>& levels) {
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& part :
         {fixture::MpegSequenceHeader(s.width, s.height), fixture::MpegGroupHeader(true),
          fixture::MpegDcIntraPicture(s.width, s.height, 0, levels),
          fixture::MpegRepeatPicture(s.width, s.height, 2, 2), fixture::MpegRepeatPicture(s.width, s.height, 3, 1),
          fixture::MpegSequenceEnd()})
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST_F(MpvPictureTest, DcOnlyAndRepeatPicturesDecodeExactly) {
    for (const Size& s : {Size{16, 16}, Size{200, 120}, Size{720, 480}}) {
        const std::vector<fixture::MpegDcLevels> levels =
            MpvPictureLevels(s.width, s.height, static_cast<unsigned>(s.width));
        const std::vector<uint8_t> expected = fixture::MpegDcPlanes(s.width, s.height, levels);
        const std::vector<uint8_t> stream = Stream(s, levels);
        for (int pipeline : {1, 2}) {
            MPV mpv = MPV_Create();
            MPV_SetCond(mpv, 11, pipeline);
            mpvtest::Player player;
            player.mpv = mpv;
            const std::vector<mpvtest::Frame> frames = player.Run(stream);
            ASSERT_EQ(frames.size(), 3u) << s.width;
            for (size_t i = 0; i < 3; ++i)
                EXPECT_EQ(frames[i].yuv, expected) << s.width << " picture " << i << " pipeline " << pipeline;
            EXPECT_EQ(frames[0].type, 1);
            EXPECT_EQ(frames[1].type, 3);
            EXPECT_EQ(frames[2].type, 2);
            MPV_Destroy(mpv);
        }
    }
}

TEST_F(MpvPictureTest, ReferenceDecoderAgreesWithTheBuilder) {
    REQUIRE_REFERENCE_DECODER();
    for (const Size& s : {Size{16, 16}, Size{200, 120}, Size{720, 480}}) {
        const std::vector<fixture::MpegDcLevels> levels = MpvPictureLevels(s.width, s.height, 7u + s.height);
        const std::vector<uint8_t> expected = fixture::MpegDcPlanes(s.width, s.height, levels);
        const std::vector<uint8_t> reference = mpvtest::ReferenceDecode(Stream(s, levels));
        ASSERT_EQ(reference.size(), 3 * expected.size()) << s.width;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), reference.begin() + i * expected.size()))
                << s.width;
    }
}

// A vector 40 samples left of a picture's first column is clamped to the edge and
// counted as one error.
TEST_F(MpvPictureTest, VectorsOutsideThePictureAreClamped) {
    // Three macroblocks: the middle one is skipped, which resets the vector prediction
    // before the last one.
    const int w = 48, h = 16;
    const std::vector<fixture::MpegDcLevels> levels = {{50, 100, 150}, {200, 60, 70}, {90, 30, 220}};
    std::vector<uint8_t> stream;
    for (const std::vector<uint8_t>& part : {fixture::MpegSequenceHeader(w, h), fixture::MpegGroupHeader(true),
                                             fixture::MpegDcIntraPicture(w, h, 0, levels),
                                             fixture::MpegShiftedPicture(w, h, 1, 4, -80), fixture::MpegSequenceEnd()})
        stream.insert(stream.end(), part.begin(), part.end());
    stream.resize(stream.size() + 8);
    MPV mpv = MPV_Create();
    SJ sj = SJMEM_Create(stream.data(), static_cast<int32_t>(stream.size() - 8));
    mpvtest::Buffer buffers[2];
    for (mpvtest::Buffer& b : buffers) b.Allocate(w, h);
    int32_t errors[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(MPV_DecodePicAtr(mpv, sj), 0);
        MpvDecodeRequest request{};
        request.forward = buffers[0].planes;
        request.block = buffers[i].memory.get();
        ASSERT_EQ(MPV_DecodePicture(mpv, sj, &request), 0);
        errors[i] = request.errors;
    }
    EXPECT_EQ(errors[0], 0);
    EXPECT_EQ(errors[1], 1);
    EXPECT_EQ(MPV_GetClampCount(mpv), 1);
    std::vector<uint8_t> shifted, original;
    mpvtest::Pack(buffers[1].planes, w, h, shifted);
    mpvtest::Pack(buffers[0].planes, w, h, original);
    EXPECT_EQ(shifted, original);  // the first macroblock predicted from the picture's left edge
    SJ_Destroy(sj);
    MPV_Destroy(mpv);
}

TEST(MpvEmptyPicture, RepeatPicturesAreRecognised) {
    const int w = 720, h = 480, mbs = 45 * 30;
    for (int type : {2, 3}) {
        std::vector<uint8_t> picture = fixture::MpegRepeatPicture(w, h, type, 1);
        // The data handed to the tests starts at the slice.
        const uint8_t* at = MPV_SearchStartCode(picture.data(), static_cast<int32_t>(picture.size()), 0x01);
        ASSERT_NE(at, nullptr);
        std::vector<uint8_t> slice(picture.begin() + (at - picture.data()), picture.end());
        const std::vector<uint8_t> end = fixture::MpegSequenceEnd();
        std::vector<uint8_t> data = slice;
        data.insert(data.end(), end.begin(), end.end());
        const int32_t length = static_cast<int32_t>(data.size());
        if (type == 3) {
            EXPECT_EQ(MPV_IsEmptyPictureB(data.data(), length, mbs), 1);
            EXPECT_EQ(MPV_IsEmptyPictureB(data.data(), length, mbs - 1), 0);
        } else {
            EXPECT_EQ(MPV_IsEmptyPictureP(data.data(), length, mbs), 1);
            EXPECT_EQ(MPV_IsEmptyPictureP(data.data(), length - 1, mbs), 0);  // the end code cut short
            EXPECT_EQ(MPV_IsEmptyPictureB(data.data(), length, mbs), 0);
        }
    }
}

// The progress function runs after every `interval` macroblocks of a slice, the
// count starting again with each slice: a 64 x 48 picture has three slices of
// four macroblocks.
TEST_F(MpvPictureTest, ProgressFunctionCountsMacroblocksPerSlice) {
    const Size s{64, 48};
    const std::vector<uint8_t> stream = Stream(s, MpvPictureLevels(s.width, s.height, 7));
    const struct {
        int32_t interval;
        int calls;  // over the I picture and the two repeat pictures
    } cases[] = {{1, 12 + 2 + 2}, {2, 6 + 1 + 1}, {3, 3 + 0 + 0}, {5, 0}};
    // The repeat pictures are one slice whose two decoded macroblocks (first and
    // last) are counted; the skipped ones between them are not.
    for (const auto& c : cases) {
        MPV mpv = MPV_Create();
        int calls = 0;
        ASSERT_EQ(MPV_SetProgressFn(
                      mpv, c.interval, [](void* user) { ++*static_cast<int*>(user); }, &calls),
                  0);
        mpvtest::Player player;
        player.mpv = mpv;
        player.Run(stream);
        EXPECT_EQ(calls, c.calls) << "interval " << c.interval;
        MPV_Destroy(mpv);
    }
}

}  // namespace
