// The movie video decoder's units: transforms, block decoding, vectors, the handle
// pool and the header readers.
#include "cri/sofdec/mpv/mpv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cri/sofdec/mpv/mpv_dct.h"
#include "cri/sofdec/mpv/mpv_fno.h"
#include "cri/sofdec/mpv/mpv_m2.h"
#include "cri/sofdec/mpv/mpv_mc.h"

namespace {

// Bits written from text ('0' and '1'; other characters are ignored).
struct BitWriter {
    std::vector<uint8_t> bytes;
    int used = 0;
    BitWriter& Bits(const std::string& text) {
        for (char c : text) {
            if (c != '0' && c != '1') continue;
            if (used % 8 == 0) bytes.push_back(0);
            if (c == '1') bytes.back() |= static_cast<uint8_t>(0x80 >> (used % 8));
            ++used;
        }
        return *this;
    }
    BitWriter& Value(uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) Bits((v >> i) & 1 ? "1" : "0");
        return *this;
    }
    std::vector<uint8_t> Padded() const {
        std::vector<uint8_t> out = bytes;
        out.resize(out.size() + 8, 0);
        return out;
    }
};

// --- transforms ---

TEST(MpvIdct, DcShortcutRoundsHalvesAwayFromZero) {
    const int16_t cases[][2] = {{12, 2}, {-12, -2}, {3, 0}, {4, 1}, {-4, -1}};
    for (const auto& c : cases) {
        int16_t coef[64] = {c[0]}, out[64];
        dct_IdctPortable(coef, out, 0);
        for (int16_t v : out) EXPECT_EQ(v, c[1]) << "dc " << c[0];
    }
}

TEST(MpvIdct, FullPathOnSingleCoefficients) {
    int16_t coef[64] = {12}, out[64];
    dct_IdctPortable(coef, out, -1);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) EXPECT_EQ(out[8 * r + c], (r == 0 || r == 1 || r == 5) ? 2 : 1) << r << "," << c;
    int16_t ac[64] = {};
    ac[1] = 100;
    dct_IdctPortable(ac, out, -1);
    const int16_t row[8] = {17, 15, 10, 3, -3, -10, -15, -17};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) EXPECT_EQ(out[8 * r + c], row[c]) << r << "," << c;
    const int16_t dcs[][2] = {{2040, 255}, {-2048, -256}, {8, 1}};
    for (const auto& d : dcs) {
        int16_t block[64] = {d[0]};
        dct_IdctPortable(block, out, -1);
        for (int16_t v : out) EXPECT_EQ(v, d[1]);
    }
}

TEST(MpvIdct, FloatDcOnlyBlocksRoundHalfAwayFromZero) {
    const float cases[][2] = {{12.5f, 13}, {-12.5f, -13}, {0.4f, 0}};
    for (const auto& c : cases) {
        float coef[64] = {c[0]};
        int16_t out[64];
        mpv_IdctFlt(coef, out, 0);
        for (int16_t v : out) EXPECT_EQ(v, c[1]);
    }
}

TEST(MpvIdct, SseFloatFormMatchesThePortableForm) {
    std::mt19937 rng(109);
    std::uniform_real_distribution<float> wide(-40000.0f, 40000.0f), narrow(-300.0f, 300.0f);
    alignas(16) float coef[64];
    alignas(16) int16_t a[64], b[64];
    for (int n = 0; n < 100000; ++n) {
        const int kind = n % 3;  // values that saturate, usual values, sparse blocks
        for (float& v : coef)
            v = kind == 0 ? wide(rng) : kind == 1 ? narrow(rng) : (rng() % 8 == 0 ? narrow(rng) : 0.0f);
        mpv_IdctFlt(coef, a, 1);
        mpv_sse_IdctFlt(coef, b, 1);
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "block " << n;
    }
}

// Both transforms against the double reference on blocks from a forward
// transform of random samples.
TEST(MpvIdct, BothPipelinesStayWithinOneOfTheReference) {
    double basis[8][8];
    for (int k = 0; k < 8; ++k)
        for (int t = 0; t < 8; ++t)
            basis[k][t] = (k == 0 ? std::sqrt(0.125) : 0.5) * std::cos((t + 0.5) * k * M_PI / 8.0);
    double scale[8];
    for (int k = 0; k < 8; ++k) scale[k] = k == 0 ? 1.0 / (2.0 * std::sqrt(2.0)) : std::cos(k * M_PI / 16.0) / 2.0;
    std::mt19937 rng(26);
    const int ranges[][2] = {{-256, 255}, {-5, 5}, {-300, 300}};
    for (const auto& range : ranges) {
        std::uniform_int_distribution<int> sample(range[0], range[1]);
        double err_int = 0, err_flt = 0;
        const int blocks = 4000;
        for (int n = 0; n < blocks; ++n) {
            double x[64], f[64], ref[64];
            for (double& v : x) v = sample(rng);
            double rows[64];  // forward transform of each row, then of each column
            for (int t = 0; t < 8; ++t)
                for (int j = 0; j < 8; ++j) {
                    double s = 0;
                    for (int c = 0; c < 8; ++c) s += basis[j][c] * x[8 * t + c];
                    rows[8 * t + j] = s;
                }
            for (int k = 0; k < 8; ++k)
                for (int j = 0; j < 8; ++j) {
                    double s = 0;
                    for (int t = 0; t < 8; ++t) s += basis[k][t] * rows[8 * t + j];
                    f[8 * k + j] = std::clamp(std::round(s), -2048.0, 2047.0);
                }
            DCT_RefIdct(f, ref);
            int16_t coef[64], out_int[64], out_flt[64];
            alignas(16) float fcoef[64];
            for (int i = 0; i < 64; ++i) {
                coef[i] = static_cast<int16_t>(f[i]);
                fcoef[DctInterleavedPos(i)] =
                    static_cast<float>(f[i]) * static_cast<float>(scale[i / 8] * scale[i % 8]);
            }
            dct_IdctPortable(coef, out_int, -1);
            mpv_IdctFlt(fcoef, out_flt, 1);
            for (int i = 0; i < 64; ++i) {
                const double r = std::round(ref[i]);
                ASSERT_LE(std::abs(out_int[i] - r), 1.0);
                ASSERT_LE(std::abs(out_flt[i] - r), 1.0);
                err_int += (out_int[i] - r) * (out_int[i] - r);
                err_flt += (out_flt[i] - r) * (out_flt[i] - r);
            }
        }
        EXPECT_LE(err_int / (64.0 * blocks), 0.02) << range[0];
        EXPECT_LE(err_flt / (64.0 * blocks), 0.02) << range[0];
    }
}

// --- block decoding ---

TEST(MpvBlock, InverseQuantisationMakesValuesOdd) {
    EXPECT_EQ(mpv_DequantIntra(1, 16, 8), 15);    // 16 made odd
    EXPECT_EQ(mpv_DequantNonIntra(1, 16, 2), 5);  // 6 made odd
    EXPECT_EQ(mpv_DequantIntra(255, 255, 31), 251971);
}

TEST(MpvBlock, EscapesAndTheLow16BitsOfLargeValues) {
    struct Case {
        const char* level_bits;
        int32_t w, q;
        int16_t expected;  // at raster position 1 (scan index 1)
    };
    const Case cases[] = {
        {"10000000 00000001", 16, 1, -509},      // level -255: (2 x 255 x 16) >> 4 = 510, made odd
        {"00000000 11111111", 16, 1, 509},       // level 255
        {"00000000 11111111", 255, 31, -10173},  // 251,971 stored in 16 bits
    };
    for (const Case& c : cases) {
        // dc size 0 ("100"), escape, run 0, the level bytes, end of block.
        BitWriter w;
        w.Bits("100").Bits("000001").Bits("000000").Bits(c.level_bits).Bits("10");
        const std::vector<uint8_t> data = w.Padded();
        int16_t out[64];
        int32_t resync = 0;
        const int32_t r =
            mpv_DecodeBlockForTest(data.data(), static_cast<int32_t>(data.size()), true, c.w, c.q, out, &resync);
        EXPECT_EQ(resync, 0);
        EXPECT_EQ(out[0], 1024);
        EXPECT_EQ(out[1], c.expected) << c.level_bits;
        EXPECT_EQ(r, -1);
    }
}

TEST(MpvBlock, DcDifferentialAndNonIntraFirstCoefficient) {
    int16_t out[64];
    int32_t resync = 0;
    // Luminance dc size 3 ("101"), differential 110 = +6, times 8.
    std::vector<uint8_t> a = BitWriter().Bits("101 110 10").Padded();
    EXPECT_EQ(mpv_DecodeBlockForTest(a.data(), static_cast<int32_t>(a.size()), true, 16, 1, out, &resync), 0);
    EXPECT_EQ(out[0], 1072);
    std::vector<uint8_t> b = BitWriter().Bits("101 001 10").Padded();
    mpv_DecodeBlockForTest(b.data(), static_cast<int32_t>(b.size()), true, 16, 1, out, &resync);
    EXPECT_EQ(out[0], 976);
    // Non-intra "10" is run 0 level +1 first, then end of block: (3 x 16) >> 4 = 3.
    std::vector<uint8_t> c = BitWriter().Bits("10 10").Padded();
    EXPECT_EQ(mpv_DecodeBlockForTest(c.data(), static_cast<int32_t>(c.size()), false, 16, 1, out, &resync), 0);
    EXPECT_EQ(out[0], 3);
    for (int i = 1; i < 64; ++i) EXPECT_EQ(out[i], 0);
    // A run past the block's end sets the resync flag.
    std::vector<uint8_t> d = BitWriter().Bits("100").Bits("000001 111111 00000001 10").Padded();
    mpv_DecodeBlockForTest(d.data(), static_cast<int32_t>(d.size()), true, 16, 1, out, &resync);
    EXPECT_EQ(resync, 1);
}

// --- prediction and store ---

// Values the arithmetic gives on a few samples, through each form's table.
TEST(MpvMc, PredictionAndStoreValues) {
    for (bool sse2 : {false, true}) {
        const MpvMcTable& mc = sse2 ? mpv_McTableSse2() : mpv_McTablePortable();
        const MpvStoreTable& st = sse2 ? mpv_StoreTableSse2() : mpv_StoreTablePortable();
        SCOPED_TRACE(sse2 ? "SSE2" : "portable");
        // Entry 3 (8 wide, both half samples): rows 1 2 / 2 2 -> (7 + 2) >> 2 = 2; 0 1 / 1 1 -> 1.
        alignas(16) uint8_t src[32 * 32] = {}, dst[32 * 32] = {};
        const struct {
            uint8_t a, b, c, d;
            int expect;
        } four[] = {{1, 2, 2, 2, 2}, {0, 1, 1, 1, 1}};
        for (const auto& f : four) {
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 9; ++x)
                    src[y * 32 + x] = (y % 2 == 0) ? (x % 2 == 0 ? f.a : f.b) : (x % 2 == 0 ? f.c : f.d);
            mc.entry[3](src, 32, dst, 32, 8);
            EXPECT_EQ(dst[0], f.expect);
        }
        // Entry 1 (vertical half sample) on 254 over 255 gives 255; entry 9 then
        // averages it with a destination of 0: 128.
        std::memset(src, 0, sizeof src);
        for (int x = 0; x < 8; ++x) {
            src[x] = 254;
            src[32 + x] = 255;
        }
        mc.entry[1](src, 32, dst, 32, 1);
        EXPECT_EQ(dst[0], 255);
        dst[0] = 0;
        mc.entry[9](src, 32, dst, 32, 1);
        EXPECT_EQ(dst[0], 128);
        // Entry 0 takes its height as a choice: 8 copies 8 rows, 5 copies 4.
        for (int height : {8, 5}) {
            std::memset(src, 7, sizeof src);
            std::memset(dst, 0, sizeof dst);
            mc.entry[0](src, 32, dst, 32, height);
            for (int y = 0; y < 9; ++y)
                EXPECT_EQ(dst[y * 32], y < (height == 8 ? 8 : 4) ? 7 : 0) << height << " row " << y;
        }
        // Store: put saturates the samples, add saturates destination + sample.
        alignas(16) int16_t samples[64] = {};
        samples[0] = 10;
        samples[1] = -10;
        samples[2] = 300;
        samples[3] = -1;
        uint8_t plane[8 * 16] = {};
        plane[0] = 250;
        plane[1] = 3;
        const MpvStoreEntry add[2] = {{samples, plane, 16}, {nullptr, nullptr, 0}};
        st.add(add);
        EXPECT_EQ(plane[0], 255);
        EXPECT_EQ(plane[1], 0);
        st.put(add);
        EXPECT_EQ(plane[2], 255);
        EXPECT_EQ(plane[3], 0);
        EXPECT_EQ(plane[8], 0) << "a block is 8 wide";
    }
}

// Every entry and both store routines of the SSE2 table against the portable one
// on random samples and vectors' half-sample positions.
TEST(MpvMc, Sse2FormsMatchThePortableForms) {
    std::mt19937 rng(142);
    std::vector<uint8_t> src(48 * 48);
    for (int round = 0; round < 200; ++round) {
        for (uint8_t& v : src) v = static_cast<uint8_t>(rng());
        const int pitch = round % 2 ? 48 : 40;
        for (int e = 0; e < 16; ++e) {
            const int height = (e & 4) ? 16 : 8;
            alignas(16) uint8_t a[48 * 24], b[48 * 24];
            for (size_t i = 0; i < sizeof a; ++i) a[i] = b[i] = static_cast<uint8_t>(rng());
            const int off = static_cast<int>(rng() % 8);
            mpv_McTablePortable().entry[e](src.data() + off, pitch, a + off, pitch, height);
            mpv_McTableSse2().entry[e](src.data() + off, pitch, b + off, pitch, height);
            ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "entry " << e;
        }
        alignas(16) int16_t samples[2][64];
        for (auto& block : samples)
            for (int16_t& v : block) v = static_cast<int16_t>(round % 4 == 0 ? rng() : rng() % 2048 - 1024);
        uint8_t a[16 * 16], b[16 * 16];
        for (size_t i = 0; i < sizeof a; ++i) a[i] = b[i] = static_cast<uint8_t>(rng());
        const MpvStoreEntry la[3] = {{samples[0], a, 16}, {samples[1], a + 8 * 16 + 8, 16}, {nullptr, nullptr, 0}};
        const MpvStoreEntry lb[3] = {{samples[0], b, 16}, {samples[1], b + 8 * 16 + 8, 16}, {nullptr, nullptr, 0}};
        (round % 2 ? mpv_StoreTablePortable().add : mpv_StoreTablePortable().put)(la);
        (round % 2 ? mpv_StoreTableSse2().add : mpv_StoreTableSse2().put)(lb);
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "store round " << round;
    }
}

TEST(MpvVector, PredictionWrapsToTheCodeRange) {
    EXPECT_EQ(mpv_WrapVector(15, 2, 1), -15);
    EXPECT_EQ(mpv_WrapVector(-16, -1, 1), 15);
    EXPECT_EQ(mpv_WrapVector(10, 5, 2), 15);
    EXPECT_EQ(mpv_WrapVector(31, 1, 2), -32);
}

// --- library ---

class MpvLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        SJ_Init();
        SJMEM_Init();
        SJRBF_Init();
        work_.resize(MPV_WorkSize(128));
    }
    void TearDown() override {
        mpvm2_Register(nullptr);
        MPV_SetErrFn(nullptr, nullptr, nullptr);
        MPV_Finish();
        SJRBF_Finish();
        SJMEM_Finish();
        SJ_Finish();
    }
    std::vector<uint8_t> work_;
};

int g_calls = 0;
int32_t g_code = 0;
void CountError(void*, int32_t code) {
    ++g_calls;
    g_code = code;
}

TEST_F(MpvLibraryTest, PoolOffersOneHandlePerFourRecords) {
    const struct { int32_t records, handles; } cases[] = {{128, 32}, {8, 2}};
    for (const auto& c : cases) {
        ASSERT_EQ(MPV_Init(c.records, work_.data()), 0);
        std::vector<MPV> handles;
        for (int i = 0; i < c.handles; ++i) {
            handles.push_back(MPV_Create());
            ASSERT_NE(handles.back(), nullptr);
        }
        EXPECT_EQ(MPV_Create(), nullptr) << c.records;
        for (MPV h : handles) EXPECT_EQ(MPV_Destroy(h), 0);
    }
    EXPECT_EQ(MPV_Init(6, work_.data()), kMpvErrBadRecordCount);
}

TEST_F(MpvLibraryTest, ConditionsAndErrors) {
    ASSERT_EQ(MPV_Init(8, work_.data()), 0);
    MPV_SetErrFn(nullptr, CountError, nullptr);
    g_calls = 0;
    MPV h = MPV_Create();
    int32_t v = -1;
    ASSERT_EQ(MPV_GetCond(h, 11, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(MPV_SetCond(nullptr, 12, 1), 0);
    EXPECT_EQ(MPV_GetCond(h, 12, &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(MPV_SetCond(h, 16, 1), kMpvErrBadCondition);
    EXPECT_EQ(MPV_GetCond(h, -1, &v), kMpvErrBadCondition);
    MPV_SetCond(nullptr, 12, 0);
    MPV_Destroy(h);
    g_calls = 0;
    EXPECT_EQ(MPV_GetCond(h, 1, &v), static_cast<int32_t>(0xFF030210));
    EXPECT_EQ(MPV_GetLastError(nullptr), static_cast<int32_t>(0xFF030210));
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_code, static_cast<int32_t>(0xFF030210));
}

TEST(MpvMath, MulDivRound) {
    EXPECT_EQ(MPV_MulDivRound(-3, 5, 2), -8);
    EXPECT_EQ(MPV_MulDivRound(3, 5, 2), 8);
    EXPECT_EQ(MPV_MulDivRound(7, 1, 0), INT64_MAX);
    EXPECT_EQ(MPV_MulDivRound(-7, 1, 0), INT64_MIN);
}

TEST(MpvLayout, AutomaticLayoutPadsPitchesAndLines) {
    MpvPicture p{};
    EXPECT_EQ(MPV_LayoutPlanes(720, 480, nullptr, &p), 552960);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p.cb), 368640u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p.cr), 460800u);
    MPV_LayoutPlanes(320, 240, nullptr, &p);
    EXPECT_EQ(p.pitch_y, 384);
    EXPECT_EQ(p.pitch_c, 256);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p.cb), 384u * 256u);  // 256 luma lines
}

// A sequence header for 32 x 16 with the given bit-rate value, then optional user data.
std::vector<uint8_t> SequenceHeader(uint32_t bit_rate, const std::string& user = "") {
    BitWriter w;
    w.Value(0x000001B3, 32).Value(32, 12).Value(16, 12).Value(1, 4).Value(3, 4).Value(bit_rate, 18).Bits("1");
    w.Value(20, 10).Bits("0").Bits("0 0");
    std::vector<uint8_t> out = w.bytes;
    if (!user.empty()) {
        const uint8_t code[4] = {0, 0, 1, 0xB2};
        out.insert(out.end(), code, code + 4);
        out.insert(out.end(), user.begin(), user.end());
    }
    return out;
}

std::vector<uint8_t> PictureHeader(int type, uint32_t vbv_delay) {
    BitWriter w;
    w.Value(0x00000100, 32).Value(0, 10).Value(type, 3).Value(vbv_delay, 16);
    if (type >= 2) w.Bits("0 001");
    if (type == 3) w.Bits("0 001");
    w.Bits("0");
    while (w.used % 8) w.Bits("0");
    std::vector<uint8_t> out = w.bytes;
    const uint8_t slice[6] = {0, 0, 1, 1, 0x08, 0x00};
    out.insert(out.end(), slice, slice + 6);
    return out;
}

int32_t DecodeHeaders(MPV h, std::vector<uint8_t> data) {
    data.resize(data.size() + 8);
    int32_t consumed = 0;
    return MPV_DecodePicAtrMem(h, data.data(), static_cast<int32_t>(data.size() - 8), &consumed);
}

TEST_F(MpvLibraryTest, VbvInfoAndVariableBitRate) {
    ASSERT_EQ(MPV_Init(8, work_.data()), 0);
    MPV h = MPV_Create();
    std::vector<uint8_t> s = SequenceHeader(0x3FFFF);
    const std::vector<uint8_t> p = PictureHeader(1, 900);
    s.insert(s.end(), p.begin(), p.end());
    ASSERT_EQ(DecodeHeaders(h, s), 0);
    int32_t bytes = 0, delay = 0, occupancy = 0;
    ASSERT_EQ(MPV_GetVbvInfo(h, &bytes, &delay, &occupancy), 0);
    EXPECT_EQ(bytes, 20 * 2048);
    EXPECT_EQ(delay, 900);
    EXPECT_EQ(occupancy, -1);
    s = SequenceHeader(1000);
    s.insert(s.end(), p.begin(), p.end());
    ASSERT_EQ(DecodeHeaders(h, s), 0);
    MPV_GetVbvInfo(h, &bytes, &delay, &occupancy);
    EXPECT_EQ(occupancy, 500);  // 1,000 x 900 / 1,800
    MpvPicAtr atr;
    MPV_GetPicAtr(h, &atr);
    EXPECT_EQ(atr.width, 32);
    EXPECT_EQ(atr.mb_width, 2);
    EXPECT_EQ(atr.picture_type, 1);
    MPV_Destroy(h);
}

TEST_F(MpvLibraryTest, IntraDcPrecisionTagFollowsEachSequenceHeader) {
    ASSERT_EQ(MPV_Init(8, work_.data()), 0);
    MPV h = MPV_Create();
    std::string tag = "IDCPREC";
    tag.resize(16, ' ');
    tag += "1\n";
    std::vector<uint8_t> s = SequenceHeader(1000, tag);
    std::vector<uint8_t> p = PictureHeader(1, 0);
    s.insert(s.end(), p.begin(), p.end());
    ASSERT_EQ(DecodeHeaders(h, s), 0);
    EXPECT_EQ(MPV_GetIntraDcPrecision(h), 3);
    s = SequenceHeader(1000);
    s.insert(s.end(), p.begin(), p.end());
    ASSERT_EQ(DecodeHeaders(h, s), 0);
    EXPECT_EQ(MPV_GetIntraDcPrecision(h), 0);
    MPV_Destroy(h);
}

// Data arriving in two parts through a ring joint: the first ends inside a start
// code, whose bytes stay in the joint until the rest arrives.
TEST_F(MpvLibraryTest, ChunkEndingInsideAStartCodeResumes) {
    ASSERT_EQ(MPV_Init(8, work_.data()), 0);
    MPV h = MPV_Create();
    std::vector<uint8_t> s = SequenceHeader(1000);
    const std::vector<uint8_t> p = PictureHeader(2, 0);
    s.insert(s.end(), p.begin(), p.end());
    const size_t split = SequenceHeader(1000).size() + 3;  // 00 00 01 of the picture start code
    std::vector<uint8_t> ring(4096 + 64);
    SJ sj = SJRBF_Create(ring.data(), 4096, 64);
    auto feed = [&](const uint8_t* data, size_t n) {
        SjChunk c;
        SJ_GetChunk(sj, kSjLineFree, static_cast<int32_t>(n), &c);
        ASSERT_EQ(c.length, static_cast<int32_t>(n));
        std::memcpy(c.data, data, n);
        SJ_PutChunk(sj, kSjLineData, &c);
    };
    feed(s.data(), split);
    EXPECT_EQ(MPV_DecodePicAtr(h, sj), -3);
    EXPECT_EQ(SJ_GetNumData(sj, kSjLineData), 3);
    feed(s.data() + split, s.size() - split);
    EXPECT_EQ(MPV_DecodePicAtr(h, sj), 0);
    MpvPicAtr atr;
    MPV_GetPicAtr(h, &atr);
    EXPECT_EQ(atr.picture_type, 2);
    SJ_Destroy(sj);
    MPV_Destroy(h);
}

// A picture header whose extra information runs past the data: wait for more.
TEST_F(MpvLibraryTest, TruncatedPictureHeaderWaitsForData) {
    ASSERT_EQ(MPV_Init(8, work_.data()), 0);
    MPV h = MPV_Create();
    std::vector<uint8_t> s = SequenceHeader(1000);
    BitWriter w;
    w.Value(0x00000100, 32).Value(0, 10).Value(1, 3).Value(0, 16).Bits("1 11111111 1");  // more extra bits follow
    s.insert(s.end(), w.bytes.begin(), w.bytes.end());
    std::vector<uint8_t> data = s;
    data.resize(data.size() + 8);
    SJ sj = SJMEM_Create(data.data(), static_cast<int32_t>(s.size()));
    EXPECT_EQ(MPV_DecodePicAtr(h, sj), -3);
    const int32_t left = SJ_GetNumData(sj, kSjLineData);
    EXPECT_EQ(MPV_DecodePicAtr(h, sj), -3);
    EXPECT_EQ(SJ_GetNumData(sj, kSjLineData), left);  // the picture header stays in the joint
    EXPECT_EQ(left, static_cast<int32_t>(w.bytes.size()));
    SJ_Destroy(sj);
    MPV_Destroy(h);
}

// User data after a picture header reaches the caller's buffer (start code
// included, cut to the buffer); user data after a sequence header does not, and
// every header search clears the count.
TEST_F(MpvLibraryTest, UserDataAfterAPictureHeaderReachesTheBuffer) {
    ASSERT_EQ(MPV_Init(8, work_.data()), 0);
    MPV h = MPV_Create();
    const std::string text = "caption 12";
    std::vector<uint8_t> s = SequenceHeader(1000, "sequence data");
    std::vector<uint8_t> p = PictureHeader(1, 0);
    const std::vector<uint8_t> slice(p.end() - 6, p.end());
    p.resize(p.size() - 6);
    s.insert(s.end(), p.begin(), p.end());
    const uint8_t code[4] = {0, 0, 1, 0xB2};
    s.insert(s.end(), code, code + 4);
    s.insert(s.end(), text.begin(), text.end());
    s.insert(s.end(), slice.begin(), slice.end());
    for (int32_t size : {64, 8}) {
        uint8_t buffer[64] = {};
        ASSERT_EQ(MPV_SetUsrDataBuf(h, buffer, size), 0);
        ASSERT_EQ(DecodeHeaders(h, s), 0);
        uint8_t* got = nullptr;
        int32_t bytes = -1;
        ASSERT_EQ(MPV_GetUsrData(h, &got, &bytes), 0);
        EXPECT_EQ(got, buffer);
        const std::string whole = std::string("\0\0\1\xB2", 4) + text;
        ASSERT_EQ(bytes, std::min<int32_t>(size, static_cast<int32_t>(whole.size())));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), bytes), whole.substr(0, bytes));
    }
    std::vector<uint8_t> plain = SequenceHeader(1000);
    const std::vector<uint8_t> q = PictureHeader(1, 0);
    plain.insert(plain.end(), q.begin(), q.end());
    ASSERT_EQ(DecodeHeaders(h, plain), 0);
    uint8_t* got = nullptr;
    int32_t bytes = -1;
    MPV_GetUsrData(h, &got, &bytes);
    EXPECT_EQ(bytes, 0);
    MPV_Destroy(h);
}

// Everything on a joint's data line, taken in as many chunks as it shows.
std::string Drain(SJ sj) {
    std::string out;
    for (;;) {
        SjChunk c;
        SJ_GetChunk(sj, kSjLineData, kSjAll, &c);
        if (c.length <= 0) return out;
        out.append(reinterpret_cast<const char*>(c.data), static_cast<size_t>(c.length));
        SJ_PutChunk(sj, kSjLineFree, &c);
    }
}

std::vector<uint8_t> UserData(const std::string& text) {
    std::vector<uint8_t> out = {0, 0, 1, 0xB2};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// User data is captured by the slot of the header level it follows: before any
// header (level 0), after the sequence header (1) into a ring joint whose free
// space wraps, after the group header (2) nowhere (its slot is empty), after the
// picture header (3); each filled slot's callback is told its level.
TEST_F(MpvLibraryTest, UserDataReachesTheCaptureSlotOfItsHeaderLevel) {
    ASSERT_EQ(MPV_Init(8, work_.data()), 0);
    MPV h = MPV_Create();
    std::vector<uint8_t> s = UserData("lead");
    const std::vector<uint8_t> sequence = SequenceHeader(1000, "seq data");
    s.insert(s.end(), sequence.begin(), sequence.end());
    BitWriter group;
    group.Value(0x000001B8, 32).Value(0, 12).Bits("1").Value(0, 12).Bits("1 0");
    while (group.used % 8) group.Bits("0");
    s.insert(s.end(), group.bytes.begin(), group.bytes.end());
    const std::vector<uint8_t> group_note = UserData("group note");
    s.insert(s.end(), group_note.begin(), group_note.end());
    std::vector<uint8_t> p = PictureHeader(1, 0);
    const std::vector<uint8_t> slice(p.end() - 6, p.end());
    p.resize(p.size() - 6);
    s.insert(s.end(), p.begin(), p.end());
    const std::vector<uint8_t> picture_note = UserData("pic note");
    s.insert(s.end(), picture_note.begin(), picture_note.end());
    s.insert(s.end(), slice.begin(), slice.end());

    std::vector<uint8_t> ring0(64), ring1(16), ring3(64);
    SJ lead = SJRBF_Create(ring0.data(), 64, 0);
    SJ seq = SJRBF_Create(ring1.data(), 16, 0);
    SJ pic = SJRBF_Create(ring3.data(), 64, 0);
    // Move the sequence joint's free space 10 bytes on: 12 bytes then wrap.
    SjChunk c;
    SJ_GetChunk(seq, kSjLineFree, 10, &c);
    SJ_PutChunk(seq, kSjLineData, &c);
    SJ_GetChunk(seq, kSjLineData, 10, &c);
    SJ_PutChunk(seq, kSjLineFree, &c);

    static std::vector<std::pair<void*, int32_t>> calls;
    calls.clear();
    const MpvCaptureFn note = [](void* user, int32_t level) { calls.emplace_back(user, level); };
    int users[4];
    ASSERT_EQ(mpv_SetCaptureSlot(h, 0, lead, nullptr, nullptr), 0);
    ASSERT_EQ(mpv_SetCaptureSlot(h, 1, seq, note, &users[1]), 0);
    ASSERT_EQ(mpv_SetCaptureSlot(h, 2, nullptr, note, &users[2]), 0);  // no joint: not told either
    ASSERT_EQ(mpv_SetCaptureSlot(h, 3, pic, note, &users[3]), 0);
    EXPECT_EQ(mpv_SetCaptureSlot(h, 4, pic, note, nullptr), -1);
    EXPECT_EQ(mpv_SetCaptureSlot(h, -1, pic, note, nullptr), -1);

    ASSERT_EQ(DecodeHeaders(h, s), 0);
    EXPECT_EQ(Drain(lead), std::string("\0\0\1\xB2", 4) + "lead");
    EXPECT_EQ(Drain(seq), std::string("\0\0\1\xB2", 4) + "seq data");
    EXPECT_EQ(Drain(pic), std::string("\0\0\1\xB2", 4) + "pic note");
    const std::vector<std::pair<void*, int32_t>> expected = {{&users[1], 1}, {&users[3], 3}};
    EXPECT_EQ(calls, expected);

    MPV_Destroy(h);
    EXPECT_EQ(mpv_SetCaptureSlot(h, 1, seq, note, nullptr), -1);
    SJ_Destroy(lead);
    SJ_Destroy(seq);
    SJ_Destroy(pic);
}

// The transform module's errors reach the decoder's global slot with their own
// code; with no function set the module only records the code.
TEST_F(MpvLibraryTest, TransformErrorsReachTheGlobalSlot) {
    ASSERT_EQ(MPV_Init(8, work_.data()), 0);
    MPV_SetErrFn(nullptr, CountError, nullptr);
    g_calls = 0;
    g_code = 0;
    dct_CallErrFn(kDctErrBadPosition);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_code, static_cast<int32_t>(0xFF040003));
    EXPECT_EQ(MPV_GetLastError(nullptr), static_cast<int32_t>(0xFF040003));
    EXPECT_EQ(dct_GetLastError(), static_cast<int32_t>(0xFF040003));
    DCT_SetErrFn(nullptr, nullptr);
    dct_CallErrFn(static_cast<int32_t>(0xFF040001));
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(MPV_GetLastError(nullptr), static_cast<int32_t>(0xFF040003));
    EXPECT_EQ(dct_GetLastError(), static_cast<int32_t>(0xFF040001));
}

TEST_F(MpvLibraryTest, SkipToPictureStopsAtPictureLevelStartCodes) {
    ASSERT_EQ(MPV_Init(8, work_.data()), 0);
    MPV h = MPV_Create();
    // Junk, a slice, user data, then a group header: the skip stops at the group.
    std::vector<uint8_t> data = {7, 7, 0, 0, 1, 5, 9, 9, 0, 0, 1, 0xB2, 1, 0, 0, 1, 0xB8, 0x80, 0, 0};
    const size_t group = 13;
    SJ sj = SJMEM_Create(data.data(), static_cast<int32_t>(data.size()));
    ASSERT_EQ(MPV_SkipToPicture(h, sj), 0);
    SjChunk c;
    SJ_GetChunk(sj, kSjLineData, kSjAll, &c);
    EXPECT_EQ(c.data, data.data() + group);
    SJ_UngetChunk(sj, kSjLineData, &c);
    SJ_Destroy(sj);
    // Nothing of that kind: the data runs out, reported through the handle.
    std::vector<uint8_t> none = {0, 0, 1, 5, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    sj = SJMEM_Create(none.data(), 8);
    EXPECT_EQ(MPV_SkipToPicture(h, sj), kMpvErrSkipRanOut);
    EXPECT_EQ(MPV_GetLastError(h), kMpvErrSkipRanOut);
    MPV_Destroy(h);
    EXPECT_EQ(MPV_SkipToPicture(h, sj), kMpvErrSkipNotInUse);
    SJ_Destroy(sj);
}

TEST(MpvStartCode, BackwardSearchFindsTheLastMatchInsideTheRange) {
    //                         slice at 1            picture at 7
    const uint8_t data[] = {9, 0, 0, 1, 0x05, 9, 9, 0, 0, 1, 0x00, 9};
    const uint8_t* end = data + sizeof data;
    EXPECT_EQ(MPV_SearchStartCodeRev(end, sizeof data, 0xFF), data + 7);
    EXPECT_EQ(MPV_SearchStartCodeRev(end, sizeof data, 0x01), data + 1);  // slices only
    EXPECT_EQ(MPV_SearchStartCodeRev(end, sizeof data, 0x40), nullptr);   // no sequence header
    // The range ends right after the picture's 00 00 01: its class byte is outside.
    EXPECT_EQ(MPV_SearchStartCodeRev(data + 10, 10, 0xFF), data + 1);
    // The range starts inside the slice's start code: it is not whole.
    EXPECT_EQ(MPV_SearchStartCodeRev(data + 6, 4, 0xFF), nullptr);
}

TEST(MpvFno, NumbersCountFromTheBase) {
    FnoCounter record;
    EXPECT_EQ(FNO_Init(&record, 11), nullptr);
    FnoCounter* fno = FNO_Init(&record, sizeof record);
    ASSERT_EQ(fno, &record);
    for (int32_t i = 0; i < 3; ++i) {
        int32_t number = -1, relative = -1;
        FNO_Next(fno, &number, &relative);
        EXPECT_EQ(number, i);
        EXPECT_EQ(relative, i);
    }
    FNO_ResetBase(fno);
    FNO_SetFlag(fno);
    EXPECT_EQ(FNO_IsFlag(fno), 1);
    int32_t number = -1, relative = -1;
    FNO_NextClearFlag(fno, &number, &relative);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(relative, 0);
    EXPECT_EQ(FNO_IsFlag(fno), 0);
}

// What the decoder hands to an MPEG-2 interface once one is registered, and its
// refusal again once it is gone.
struct FakeMpeg2 {
    static inline int creates = 0, pictures = 0, last_id = -1, last_value = -1, fail_header = 0;
    static inline void* last_m2 = nullptr;
    static inline SJ slot_sj[4] = {};
    static inline MpvCaptureFn slot_fn[4] = {};
    static inline void* slot_user[4] = {};
    static inline int slot_calls = 0;
    static MpvMpeg2Interface Table() {
        MpvMpeg2Interface t{};
        t.registered = 1;
        t.create = [](MPV) -> void* {
            ++creates;
            return &creates;
        };
        t.decode_header = [](void*, SJ) { return fail_header; };
        t.get_pic_atr = [](void*, MpvPicAtr* out) {
            out->width = 999;
            out->chroma_format = 1;
            return 0;
        };
        t.get_bit_rate = [](void*, int32_t* out) {
            *out = 4321;
            return 0;
        };
        t.decode_picture = [](void*, SJ, MpvDecodeRequest*) {
            ++pictures;
            return 0;
        };
        t.set_capture_slot = [](void*, int32_t index, SJ sj, MpvCaptureFn fn, void* user) {
            ++slot_calls;
            if (index >= 0 && index < 4) {
                slot_sj[index] = sj;
                slot_fn[index] = fn;
                slot_user[index] = user;
            }
            return 0;
        };
        t.set_cond = [](void* m2, int32_t id, int32_t value) {
            last_m2 = m2;
            last_id = id;
            last_value = value;
            return 0;
        };
        return t;
    }
};

TEST_F(MpvLibraryTest, Mpeg2StreamsGoToARegisteredInterface) {
    FakeMpeg2::creates = FakeMpeg2::pictures = FakeMpeg2::fail_header = 0;
    FakeMpeg2::last_id = FakeMpeg2::last_value = -1;
    FakeMpeg2::last_m2 = nullptr;
    const MpvMpeg2Interface table = FakeMpeg2::Table();
    mpvm2_Register(&table);
    ASSERT_EQ(MPV_Init(8, work_.data()), 0);
    MPV h = MPV_Create();
    EXPECT_EQ(FakeMpeg2::creates, 1);
    ASSERT_EQ(MPV_SetCond(h, 12, 3), 0);
    EXPECT_EQ(FakeMpeg2::last_m2, &FakeMpeg2::creates);
    EXPECT_EQ(FakeMpeg2::last_id, 12);
    EXPECT_EQ(FakeMpeg2::last_value, 3);
    std::vector<uint8_t> s = SequenceHeader(1000);
    const uint8_t extension[8] = {0, 0, 1, 0xB5, 0x14, 0x8A, 0, 1};
    s.insert(s.end(), extension, extension + 8);
    // The four capture slots go to the interface with its header call.
    FakeMpeg2::slot_calls = 0;
    std::vector<uint8_t> ring(64);
    SJ capture = SJRBF_Create(ring.data(), 64, 0);
    const MpvCaptureFn fn = [](void*, int32_t) {};
    int user = 0;
    ASSERT_EQ(mpv_SetCaptureSlot(h, 2, capture, fn, &user), 0);
    ASSERT_EQ(DecodeHeaders(h, s), 0);
    EXPECT_EQ(FakeMpeg2::slot_calls, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(FakeMpeg2::slot_sj[i], i == 2 ? capture : nullptr) << i;
        EXPECT_EQ(FakeMpeg2::slot_fn[i], i == 2 ? fn : nullptr) << i;
        EXPECT_EQ(FakeMpeg2::slot_user[i], i == 2 ? &user : nullptr) << i;
    }
    SJ_Destroy(capture);
    MpvPicAtr atr;
    MPV_GetPicAtr(h, &atr);
    EXPECT_EQ(atr.width, 999);
    int32_t rate = 0;
    MPV_GetBitRate(h, &rate);
    EXPECT_EQ(rate, 4321);
    MpvDecodeRequest request{};
    std::vector<uint8_t> padded = s;
    padded.resize(padded.size() + 8);
    SJ sj = SJMEM_Create(padded.data(), static_cast<int32_t>(s.size()));
    EXPECT_EQ(MPV_DecodePicture(h, sj, &request), 0);
    EXPECT_EQ(FakeMpeg2::pictures, 1);
    FakeMpeg2::fail_header = 1;
    EXPECT_EQ(MPV_DecodePicAtr(h, sj), -2);
    mpvm2_Register(nullptr);
    EXPECT_EQ(MPV_DecodePicAtr(h, sj), -1);
    EXPECT_EQ(MPV_DecodePicture(h, sj, &request), -1);
    SJ_Destroy(sj);
    MPV_Destroy(h);
}

}  // namespace
