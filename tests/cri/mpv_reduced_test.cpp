// Reduced-size decoding (condition 10): pictures of one eighth of the width and
// height, each 8 x 8 block one sample, checked against the fixture builder's
// DC-only pictures, whose reduced planes are their block levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/mpv_player.h"
#include "tools/fixture/mpeg_video_writer.h"

namespace {

using MpvReducedTest = mpvtest::DecoderTest;
using fixture::MpegDcBlockLevels;

// The reduced picture of the levels, packed as Y ((w + 7) / 8 x (h + 7) / 8), Cb
// and Cr (a sample per macroblock): straight from the levels.
std::vector<uint8_t> ReducedTestPlanes(int width, int height, const std::vector<MpegDcBlockLevels>& levels) {
    const int w = (width + 7) / 8, h = (height + 7) / 8, mbw = (width + 15) / 16, mbh = (height + 15) / 16;
    const auto clip = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    std::vector<uint8_t> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(clip(levels[(y / 2) * mbw + x / 2].y[(y & 1) * 2 + (x & 1)]));
    for (int plane = 0; plane < 2; ++plane)
        for (int y = 0; y < mbh; ++y)
            for (int x = 0; x < mbw; ++x) {
                const MpegDcBlockLevels& l = levels[y * mbw + x];
                out.push_back(clip(plane == 0 ? l.cb : l.cr));
            }
    return out;
}

// I (display 0), P repeating it (display 2), B repeating its forward reference (display 1).
std::vector<uint8_t> ReducedTestStream(int width, int height, const std::vector<MpegDcBlockLevels>& levels) {
    return mpvtest::Join({fixture::MpegSequenceHeader(width, height), fixture::MpegGroupHeader(true),
                          fixture::MpegDcBlockPicture(width, height, 0, levels),
                          fixture::MpegRepeatPicture(width, height, 2, 2),
                          fixture::MpegRepeatPicture(width, height, 3, 1), fixture::MpegSequenceEnd()});
}

// The picture without the slices of macroblock rows first to last.
std::vector<uint8_t> ReducedTestDropRows(const std::vector<uint8_t>& picture, int first, int last) {
    std::vector<uint8_t> out;
    bool dropping = false;
    for (size_t i = 0; i < picture.size(); ++i) {
        if (i + 3 < picture.size() && picture[i] == 0 && picture[i + 1] == 0 && picture[i + 2] == 1)
            dropping = picture[i + 3] >= first + 1 && picture[i + 3] <= last + 1;
        if (!dropping) out.push_back(picture[i]);
    }
    return out;
}

std::vector<mpvtest::Frame> ReducedTestDecode(const std::vector<uint8_t>& stream, int pipeline, int mode = 0,
                                              int conceal = 0) {
    MPV mpv = MPV_Create();
    EXPECT_NE(mpv, nullptr);
    MPV_SetCond(mpv, 10, 1);
    MPV_SetCond(mpv, 11, pipeline);
    MPV_SetCond(mpv, 5, mode);
    MPV_SetCond(mpv, 12, conceal);
    mpvtest::Player player;
    player.mpv = mpv;
    std::vector<mpvtest::Frame> frames = player.Run(stream);
    MPV_Destroy(mpv);
    return frames;
}

TEST_F(MpvReducedTest, DcOnlyPicturesGiveTheirBlockLevelsAndRepeatsCopyThem) {
    struct Size {
        int width, height;
    };
    for (const Size& s : {Size{320, 240}, Size{720, 480}, Size{200, 120}}) {
        const std::vector<MpegDcBlockLevels> levels = mpvtest::RandomBlockLevels(s.width, s.height, s.width + 3u);
        const std::vector<uint8_t> expected = ReducedTestPlanes(s.width, s.height, levels);
        for (int pipeline : {1, 2}) {
            const std::vector<mpvtest::Frame> frames =
                ReducedTestDecode(ReducedTestStream(s.width, s.height, levels), pipeline);
            ASSERT_EQ(frames.size(), 3u) << s.width;
            for (const mpvtest::Frame& f : frames)
                EXPECT_EQ(f.yuv, expected) << s.width << " x " << s.height << " pipeline " << pipeline;
        }
    }
}

// 720 x 480 gives 90 x 60 pictures: the attribute record says so (the reduced
// macroblock counts from MPV_GetPicAtr, the coded ones with the picture), and
// the automatic layout has a luma pitch of 128 and 64 lines.
TEST_F(MpvReducedTest, SizesAndLayoutFollowTheReducedPicture) {
    const std::vector<MpegDcBlockLevels> levels = mpvtest::RandomBlockLevels(720, 480, 11u);
    std::vector<uint8_t> stream = ReducedTestStream(720, 480, levels);
    stream.resize(stream.size() + 8, 0);
    MPV mpv = MPV_Create();
    MPV_SetCond(mpv, 10, 1);
    SJ sj = SJMEM_Create(stream.data(), static_cast<int32_t>(stream.size() - 8));
    ASSERT_EQ(MPV_DecodePicAtr(mpv, sj), 0);
    MpvPicAtr atr{};
    ASSERT_EQ(MPV_GetPicAtr(mpv, &atr), 0);
    EXPECT_EQ(atr.width, 90);
    EXPECT_EQ(atr.height, 60);
    EXPECT_EQ(atr.mb_width, 6);
    EXPECT_EQ(atr.mb_height, 4);
    std::vector<uint8_t> block(128 * 64 * 2, 0xEE);
    MpvPicAtr with_picture{};
    MpvDecodeRequest request{};
    request.block = block.data();
    request.attributes = &with_picture;
    ASSERT_EQ(MPV_DecodePicture(mpv, sj, &request), 0);
    EXPECT_EQ(with_picture.width, 90);
    EXPECT_EQ(with_picture.height, 60);
    EXPECT_EQ(with_picture.mb_width, 45);
    EXPECT_EQ(with_picture.mb_height, 30);
    EXPECT_EQ(request.errors, 0);
    // Y at 0 (pitch 128), Cb at 128 x 64, Cr 128 x 32 after it (chroma pitch 128).
    const std::vector<uint8_t> expected = ReducedTestPlanes(720, 480, levels);
    std::vector<uint8_t> got;
    for (int y = 0; y < 60; ++y) got.insert(got.end(), &block[y * 128], &block[y * 128 + 90]);
    for (int plane = 0; plane < 2; ++plane)
        for (int y = 0; y < 30; ++y) {
            const uint8_t* line = &block[128 * 64 + plane * 128 * 32 + y * 128];
            got.insert(got.end(), line, line + 45);
        }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(block[59 * 128 + 90], 0xEE);  // nothing right of the picture
    SJ_Destroy(sj);
    MPV_Destroy(mpv);
}

TEST_F(MpvReducedTest, VectorsScaleToTheReducedPicture) {
    struct Case {
        int full, reduced;
    };
    for (const Case& c : {Case{-4, -1}, Case{-3, 0}, Case{4, 1}, Case{3, 0}, Case{0, 0}, Case{-5, -1}, Case{11, 1},
                          Case{12, 2}, Case{-12, -2}, Case{-11, -1}})
        EXPECT_EQ(mpv_ReducedVector(c.full), c.reduced) << c.full;
    // A P picture whose first macroblock predicts from dx half samples to the
    // right, the rest skipped: 4 becomes one reduced half sample (the mean of each
    // sample and its right neighbour), 3 none (a copy). Chroma halves the vector
    // to 0 either way.
    const std::vector<MpegDcBlockLevels> levels = mpvtest::RandomBlockLevels(64, 32, 5u);
    const std::vector<uint8_t> ref = ReducedTestPlanes(64, 32, levels);  // Y 8 x 4, then chroma 4 x 2 each
    for (int dx : {4, 3}) {
        const std::vector<uint8_t> stream =
            mpvtest::Join({fixture::MpegSequenceHeader(64, 32), fixture::MpegGroupHeader(true),
                           fixture::MpegDcBlockPicture(64, 32, 0, levels),
                           fixture::MpegShiftedPicture(64, 32, 1, 1, dx), fixture::MpegSequenceEnd()});
        for (int pipeline : {1, 2}) {
            const std::vector<mpvtest::Frame> frames = ReducedTestDecode(stream, pipeline);
            ASSERT_EQ(frames.size(), 2u);
            std::vector<uint8_t> expected = ref;
            if (dx == 4)
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < 2; ++x)
                        expected[y * 8 + x] = static_cast<uint8_t>((ref[y * 8 + x] + ref[y * 8 + x + 1] + 1) >> 1);
            EXPECT_EQ(frames[1].yuv, expected) << "dx " << dx << " pipeline " << pipeline;
        }
    }
}

// An intra macroblock whose luminance blocks hold 10, 20, 30 and 285 gives 10, 20,
// 30 and 255; condition 5 lowers the luminance (not the chroma) by 16 first.
TEST_F(MpvReducedTest, IntraValuesClipAndModeFourLowersLuminance) {
    const std::vector<MpegDcBlockLevels> levels = {{{10, 20, 30, 285}, 100, 200}};
    const std::vector<uint8_t> stream =
        mpvtest::Join({fixture::MpegSequenceHeader(16, 16), fixture::MpegGroupHeader(true),
                       fixture::MpegDcBlockPicture(16, 16, 0, levels), fixture::MpegSequenceEnd()});
    for (int pipeline : {1, 2}) {
        const std::vector<mpvtest::Frame> plain = ReducedTestDecode(stream, pipeline);
        ASSERT_EQ(plain.size(), 1u);
        EXPECT_EQ(plain[0].yuv, (std::vector<uint8_t>{10, 20, 30, 255, 100, 200})) << pipeline;
        const std::vector<mpvtest::Frame> lowered = ReducedTestDecode(stream, pipeline, 1);
        ASSERT_EQ(lowered.size(), 1u);
        EXPECT_EQ(lowered[0].yuv, (std::vector<uint8_t>{0, 4, 14, 255, 100, 200})) << pipeline;
    }
}

// Lost slices are concealed by the temporal form only: the first picture's lost
// rows keep what the memory held (no spatial fill, no mark), a later picture's
// come from its forward reference, the last macroblock before the gap included.
TEST_F(MpvReducedTest, ConcealmentTakesTheTemporalFormOnly) {
    const int w = 320, h = 240, mbw = 20;
    const std::vector<MpegDcBlockLevels> a = mpvtest::RandomBlockLevels(w, h, 21u),
                                         b = mpvtest::RandomBlockLevels(w, h, 22u);
    const std::vector<uint8_t> stream =
        mpvtest::Join({fixture::MpegSequenceHeader(w, h), fixture::MpegGroupHeader(true),
                       ReducedTestDropRows(fixture::MpegDcBlockPicture(w, h, 0, a), 10, 14),
                       ReducedTestDropRows(fixture::MpegDcBlockPicture(w, h, 1, b), 3, 5), fixture::MpegSequenceEnd()});
    const std::vector<mpvtest::Frame> frames = ReducedTestDecode(stream, 1, 0, 3);
    ASSERT_EQ(frames.size(), 2u);
    // The first picture: rows 10 to 14 stay as the (cleared) memory was.
    std::vector<MpegDcBlockLevels> first = a;
    for (int i = 10 * mbw; i < 15 * mbw; ++i) first[i] = {{0, 0, 0, 0}, 0, 0};
    EXPECT_EQ(frames[0].yuv, ReducedTestPlanes(w, h, first));
    // The second: row 2's last macroblock and rows 3 to 5 from the first picture.
    std::vector<MpegDcBlockLevels> second = b;
    for (int i = 3 * mbw - 1; i < 6 * mbw; ++i) second[i] = first[i];
    EXPECT_EQ(frames[1].yuv, ReducedTestPlanes(w, h, second));
}

}  // namespace
