// Pictures of test-encoded MPEG-1 streams against the reference decoder's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cri/sofdec/cft.h"
#include "tests/support/mpv_player.h"

namespace {

using MpvReferenceTest = mpvtest::DecoderTest;

struct MpvReferenceStreamCase {
    const char* name;
    const char* source;
    const char* options;
    int pipeline;
};

const char kBase[] = "-threads 1 -c:v mpeg1video -g 15 -bf 2 -flags +cgop -sc_threshold 1000000000 ";

void CompareWithReference(const std::vector<uint8_t>& stream, int pipeline) {
    const std::vector<uint8_t> reference = mpvtest::ReferenceDecode(stream);
    ASSERT_FALSE(reference.empty());
    MPV mpv = MPV_Create();
    ASSERT_NE(mpv, nullptr);
    ASSERT_EQ(MPV_SetCond(mpv, 11, pipeline), 0);
    mpvtest::Player player;
    player.mpv = mpv;
    const std::vector<mpvtest::Frame> frames = player.Run(stream);
    const size_t w = player.width, h = player.height, luma = w * h, chroma = ((w + 1) / 2) * ((h + 1) / 2);
    const size_t picture = luma + 2 * chroma;
    ASSERT_GT(picture, 0u);
    ASSERT_EQ(frames.size(), reference.size() / picture);
    for (size_t i = 0; i < frames.size(); ++i) {
        const uint8_t* ref = reference.data() + i * picture;
        const uint8_t* ours = frames[i].yuv.data();
        int max_diff = 0;
        const double y = mpvtest::Psnr(ours, ref, luma, &max_diff);
        const double cb = mpvtest::Psnr(ours + luma, ref + luma, chroma, &max_diff);
        const double cr = mpvtest::Psnr(ours + luma + chroma, ref + luma + chroma, chroma, &max_diff);
        EXPECT_GE(y, 50.0) << "picture " << i << " type " << frames[i].type;
        EXPECT_GE(cb, 50.0) << "picture " << i;
        EXPECT_GE(cr, 50.0) << "picture " << i;
        if (frames[i].type == 1) {
            EXPECT_LE(max_diff, 2) << "I picture " << i;
        }
    }
    MPV_Destroy(mpv);
}

class MpvStreamTest : public MpvReferenceTest, public ::testing::WithParamInterface<MpvReferenceStreamCase> {};

TEST_P(MpvStreamTest, EveryPictureMatchesTheReference) {
    REQUIRE_REFERENCE_DECODER();
    const MpvReferenceStreamCase& c = GetParam();
    const std::vector<uint8_t> stream = mpvtest::Encode(c.source, std::string(kBase) + c.options);
    ASSERT_FALSE(stream.empty());
    CompareWithReference(stream, c.pipeline);
}

const MpvReferenceStreamCase kCases[] = {
    {"OneSlice320Float", "testsrc2=size=320x240:rate=30000/1001",
     "-frames:v 30 -b:v 1150k -maxrate 1150k -bufsize 327680", 1},
    {"OneSlice320Int", "testsrc2=size=320x240:rate=30000/1001",
     "-frames:v 30 -b:v 1150k -maxrate 1150k -bufsize 327680", 2},
    {"RowSlices320Float", "testsrc2=size=320x240:rate=30000/1001",
     "-frames:v 30 -slices 15 -b:v 1150k -maxrate 1150k -bufsize 327680", 1},
    {"RowSlices320Int", "testsrc2=size=320x240:rate=30000/1001",
     "-frames:v 30 -slices 15 -b:v 1150k -maxrate 1150k -bufsize 327680", 2},
    {"Noisy720Float", "testsrc2=size=720x480:rate=30000/1001,noise=alls=25:allf=t", "-frames:v 8 -b:v 8000k", 1},
    {"Noisy720Int", "testsrc2=size=720x480:rate=30000/1001,noise=alls=25:allf=t", "-frames:v 8 -b:v 8000k", 2},
};

INSTANTIATE_TEST_SUITE_P(Streams, MpvStreamTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MpvReferenceStreamCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MpvReferenceTest, Mpeg2StreamIsRefusedOnEveryCall) {
    REQUIRE_REFERENCE_DECODER();
    const std::vector<uint8_t> stream = mpvtest::Encode("testsrc2=size=320x240:rate=30000/1001",
                                                        "-frames:v 3 -threads 1 -c:v mpeg2video -f mpeg2video -y");
    ASSERT_FALSE(stream.empty());
    std::vector<uint8_t> data = stream;
    data.resize(data.size() + 8);
    MPV mpv = MPV_Create();
    SJ sj = SJMEM_Create(data.data(), static_cast<int32_t>(stream.size()));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(MPV_DecodePicAtr(mpv, sj), -1);
    SJ_Destroy(sj);
    MPV_Destroy(mpv);
}

// Offsets of the start codes 00 00 01 `code` in the stream.
std::vector<size_t> StartCodes(const std::vector<uint8_t>& s, int lo, int hi) {
    std::vector<size_t> out;
    for (size_t i = 0; i + 3 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && s[i + 3] >= lo && s[i + 3] <= hi) out.push_back(i);
    return out;
}

// Removes the slices with vertical positions first..last of picture `index` (decode order).
std::vector<uint8_t> DropSlices(std::vector<uint8_t> s, size_t index, int first, int last) {
    const std::vector<size_t> pictures = StartCodes(s, 0x00, 0x00);
    const size_t begin = pictures.at(index), end = index + 1 < pictures.size() ? pictures[index + 1] : s.size();
    size_t from = 0, to = 0;
    for (size_t at : StartCodes(s, 0x01, 0xAF)) {
        if (at < begin || at >= end) continue;
        if (s[at + 3] == first) from = at;
        if (s[at + 3] == last + 1) to = at;
    }
    if (to == 0) to = end;
    if (from != 0) s.erase(s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(to));
    return s;
}

class MpvConcealTest : public MpvReferenceTest {
protected:
    std::vector<mpvtest::Frame> Decode(const std::vector<uint8_t>& stream, int conceal) {
        MPV mpv = MPV_Create();
        MPV_SetCond(mpv, 12, conceal);
        mpvtest::Player player;
        player.mpv = mpv;
        std::vector<mpvtest::Frame> frames = player.Run(stream);
        MPV_Destroy(mpv);
        return frames;
    }
    std::vector<uint8_t> Stream() {
        return mpvtest::Encode("testsrc2=size=320x240:rate=30000/1001",
                               std::string(kBase) + "-frames:v 4 -slices 15 -b:v 1150k -maxrate 1150k -bufsize 327680");
    }
    static constexpr int kW = 320, kH = 240, kLuma = kW * kH, kChroma = kLuma / 4;
    // Sample of plane 0 (Y), 1 (Cb) or 2 (Cr) of a packed picture.
    static uint8_t At(const mpvtest::Frame& f, int plane, int x, int y) {
        if (plane == 0) return f.yuv[y * kW + x];
        return f.yuv[kLuma + (plane - 1) * kChroma + y * (kW / 2) + x];
    }
    // Every sample of macroblock (row, col) in the three planes satisfies `same`.
    template <typename F>
    static void ForMacroblock(int row, int col, F f) {
        for (int plane = 0; plane < 3; ++plane) {
            const int n = plane == 0 ? 16 : 8;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) f(plane, col * n + x, row * n + y);
        }
    }
};

TEST_F(MpvConcealTest, LostRowsOfAPPictureComeFromTheForwardReference) {
    REQUIRE_REFERENCE_DECODER();
    const std::vector<uint8_t> stream = Stream();
    ASSERT_FALSE(stream.empty());
    const std::vector<mpvtest::Frame> frames = Decode(DropSlices(stream, 1, 4, 6), 1);
    ASSERT_EQ(frames.size(), 4u);
    ASSERT_EQ(frames[0].type, 1);
    ASSERT_EQ(frames[3].type, 2);
    int differing = 0;
    for (int row = 2; row <= 5; ++row)
        for (int col = row == 2 ? 19 : 0; col < 20; ++col)
            ForMacroblock(row, col, [&](int plane, int x, int y) {
                if (At(frames[3], plane, x, y) != At(frames[0], plane, x, y)) ++differing;
            });
    EXPECT_EQ(differing, 0);
    // The decoded rows are the P picture's own (the test pattern moves).
    int changed = 0;
    ForMacroblock(
        7, 5, [&](int plane, int x, int y) { changed += At(frames[3], plane, x, y) != At(frames[0], plane, x, y); });
    for (int col = 0; col < 20; ++col)
        ForMacroblock(1, col, [&](int plane, int x, int y) {
            changed += At(frames[3], plane, x, y) != At(frames[0], plane, x, y);
        });
    EXPECT_GT(changed, 0);
}

TEST_F(MpvConcealTest, FirstPictureLosingItsSecondSliceIsFilledFromAbove) {
    REQUIRE_REFERENCE_DECODER();
    const std::vector<mpvtest::Frame> frames = Decode(DropSlices(Stream(), 0, 2, 2), 1);
    ASSERT_FALSE(frames.empty());
    const mpvtest::Frame& f = frames[0];
    for (int plane = 0; plane < 3; ++plane) {
        const int n = plane == 0 ? 16 : 8, right = 20 * n;
        // Row 0's last macroblock is redone from the sample left of it, line by line.
        for (int y = 0; y < n; ++y)
            for (int x = right - n; x < right; ++x) ASSERT_EQ(At(f, plane, x, y), At(f, plane, right - n - 1, y));
        // Row 1 repeats the line above it.
        for (int y = n; y < 2 * n; ++y)
            for (int x = 0; x < right; ++x) ASSERT_EQ(At(f, plane, x, y), At(f, plane, x, n - 1)) << plane;
    }
}

TEST_F(MpvConcealTest, MarkingChangesOnlyCb) {
    REQUIRE_REFERENCE_DECODER();
    const std::vector<uint8_t> damaged = DropSlices(Stream(), 1, 4, 6);
    const std::vector<mpvtest::Frame> plain = Decode(damaged, 0), marked = Decode(damaged, 2);
    ASSERT_EQ(plain.size(), 4u);
    ASSERT_EQ(marked.size(), 4u);
    const mpvtest::Frame &a = plain[3], &b = marked[3];
    EXPECT_TRUE(std::equal(a.yuv.begin(), a.yuv.begin() + kLuma, b.yuv.begin()));
    EXPECT_TRUE(std::equal(a.yuv.begin() + kLuma + kChroma, a.yuv.end(), b.yuv.begin() + kLuma + kChroma));
    auto damaged_mb = [](int row, int col) { return (row == 2 && col == 19) || (row >= 3 && row <= 5); };
    for (int y = 0; y < kH / 2; ++y)
        for (int x = 0; x < kW / 2; x += 4) {
            uint32_t d = 0, got = 0;
            for (int i = 0; i < 4; ++i) {
                d |= uint32_t{At(a, 1, x + i, y)} << (8 * i);
                got |= uint32_t{At(b, 1, x + i, y)} << (8 * i);
            }
            const uint32_t expected =
                damaged_mb(y / 8, x / 8) ? (((d >> 1) ^ 0xEEEEEEEEu) & 0x7F7F7F7Fu) + (d & 0xDCDCDCDCu) : d;
            ASSERT_EQ(got, expected) << x << "," << y;
        }
}

TEST_F(MpvConcealTest, MacroblocksBeforeTheFirstDecodedOneStayAsTheyWere) {
    REQUIRE_REFERENCE_DECODER();
    const std::vector<mpvtest::Frame> frames = Decode(DropSlices(Stream(), 1, 1, 2), 1);
    ASSERT_EQ(frames.size(), 4u);
    // The P picture's buffer started cleared: its first two rows are still zero.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(At(frames[3], 0, x, y), 0);
    EXPECT_NE(At(frames[3], 0, 160, 100), 0);
}

TEST_F(MpvReferenceTest, CallersPlanesAreTakenWhenTheirPitchesFit) {
    REQUIRE_REFERENCE_DECODER();
    std::vector<uint8_t> stream =
        mpvtest::Encode("testsrc2=size=320x240:rate=30000/1001", std::string(kBase) + "-frames:v 1 -b:v 1150k");
    ASSERT_FALSE(stream.empty());
    stream.resize(stream.size() + 8);
    for (int pitch : {640, 1000}) {
        MPV mpv = MPV_Create();
        SJ sj = SJMEM_Create(stream.data(), static_cast<int32_t>(stream.size() - 8));
        ASSERT_EQ(MPV_DecodePicAtr(mpv, sj), 0);
        MpvPicture probe{};
        std::vector<uint8_t> planes(640 * 256 * 2 + 128, 0),
            block(MPV_LayoutPlanes(320, 240, nullptr, &probe) + 128, 0);
        uint8_t* base =
            reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(planes.data()) + 127) & ~uintptr_t{127});
        uint8_t* block_base =
            reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block.data()) + 127) & ~uintptr_t{127});
        MpvDecodeRequest request{};
        // Luma 640 x 256 lines (or 1,000, refused), chroma pitch 256 below it.
        request.output = {base + 640 * 256, base + 640 * 256 + 256 * 128, base, 256, static_cast<int16_t>(pitch)};
        request.block = block_base;
        ASSERT_EQ(MPV_DecodePicture(mpv, sj, &request), 0);
        const bool in_planes = std::any_of(base, base + 640 * 240, [](uint8_t v) { return v != 0; });
        const bool in_block = std::any_of(block_base, block_base + 384 * 240, [](uint8_t v) { return v != 0; });
        EXPECT_EQ(in_planes, pitch == 640) << pitch;
        EXPECT_EQ(in_block, pitch == 1000) << pitch;
        SJ_Destroy(sj);
        MPV_Destroy(mpv);
    }
}

}  // namespace

namespace {

// A slice that runs across the wrap of a ring joint is read whole: near the end of
// what one chunk shows, the decoder gives the rest back and takes the chunk again
// from the ring's start. The ring wraps 200 bytes into the first slice of the
// second I picture, a slice far longer than the ring's extra area; the pictures
// must equal those decoded from one memory block.
TEST_F(MpvReferenceTest, SliceAcrossTheRingsWrapIsReadWhole) {
    const std::vector<uint8_t> stream =
        mpvtest::Encode("testsrc2=size=320x240:rate=30000/1001", std::string(kBase) + "-frames:v 20 -b:v 1150k");
    ASSERT_FALSE(stream.empty());
    // The second I picture's first slice and its length (up to the next picture).
    size_t slice = 0, next = 0;
    int i_pictures = 0;
    for (size_t i = 0; i + 6 < stream.size(); ++i) {
        if (stream[i] != 0 || stream[i + 1] != 0 || stream[i + 2] != 1) continue;
        if (stream[i + 3] == 0x00) {
            if (slice != 0) {
                next = i;
                break;
            }
            if (((stream[i + 5] >> 3) & 7) == 1 && ++i_pictures == 2) slice = 1;
        } else if (stream[i + 3] == 0x01 && slice == 1) {
            slice = i;
        }
    }
    const int32_t extra = 2048 + 64;
    ASSERT_GT(slice, 1u);
    ASSERT_GT(next, slice + 200 + extra + 2048) << "the slice must run well past the extra area";
    const int32_t size = static_cast<int32_t>(slice + 200);

    MPV memory_mpv = MPV_Create();
    mpvtest::Player from_memory;
    from_memory.mpv = memory_mpv;
    const std::vector<mpvtest::Frame> expected = from_memory.Run(stream);
    MPV_Destroy(memory_mpv);

    SJRBF_Init();
    std::vector<uint8_t> ring(size + extra);
    SJ sj = SJRBF_Create(ring.data(), size, extra);
    ASSERT_NE(sj, nullptr);
    size_t written = 0;
    auto feed = [&] { mpvtest::FillRing(sj, stream, &written); };  // every free byte, the wrap included
    MPV mpv = MPV_Create();
    mpvtest::Player player;
    player.mpv = mpv;
    player.RunJoint(sj, feed);
    MPV_Destroy(mpv);
    SJ_Destroy(sj);
    SJRBF_Finish();
    ASSERT_EQ(player.frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(player.frames[i].yuv == expected[i].yuv) << "picture " << i;
}

// The decoder's portable routines (chosen when the probes answer no) and its SIMD
// routines give the same pictures, bit for bit, in both block pipelines.
TEST_F(MpvReferenceTest, PortableAndSimdRoutinesGiveTheSamePictures) {
    const std::vector<uint8_t> stream = mpvtest::Encode("testsrc2=size=320x240:rate=30000/1001",
                                                        std::string(kBase) + "-frames:v 12 -b:v 1150k -slices 15");
    ASSERT_FALSE(stream.empty());
    for (int pipeline : {1, 2}) {
        std::vector<mpvtest::Frame> frames[2];
        for (int simd = 0; simd < 2; ++simd) {
            cft_ForceProbes(simd ? -1 : 0, simd ? -1 : 0, simd ? -1 : 0);
            ASSERT_EQ(MPV_Init(8, work_.data()), 0);
            MPV mpv = MPV_Create();
            MPV_SetCond(mpv, 11, pipeline);
            mpvtest::Player player;
            player.mpv = mpv;
            frames[simd] = player.Run(stream);
            MPV_Destroy(mpv);
        }
        cft_ForceProbes(-1, -1, -1);
        ASSERT_EQ(frames[0].size(), 12u);
        ASSERT_EQ(frames[1].size(), 12u);
        for (size_t i = 0; i < frames[0].size(); ++i)
            EXPECT_TRUE(frames[0][i].yuv == frames[1][i].yuv) << "pipeline " << pipeline << " picture " << i;
    }
}

}  // namespace
