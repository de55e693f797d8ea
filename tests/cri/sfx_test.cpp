// Frame conversion and composition, seen in the pixels written: the composition
// modes, the table rebuild rule, the alpha from the lower half, field-by-field
// frames, the plane offsets, the work size and pitch rules, and the depth range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cri/adx/sj.h"
#include "cri/sofdec/sfx.h"

namespace {

std::vector<std::string> g_sfxMessages;
void SfxOnError(void*, const char* message) { g_sfxMessages.emplace_back(message); }

// A picture in three planes at 128-byte pitches.
struct SfxPicture {
    int32_t w, h;
    int32_t py, pc;
    std::vector<uint8_t> y, cb, cr;
    SfxPicture(int32_t width, int32_t height) : w(width), h(height) {
        py = (w + 127) / 128 * 128;
        pc = (w / 2 + 127) / 128 * 128;
        y.assign(static_cast<size_t>(py) * h, 16);
        cb.assign(static_cast<size_t>(pc) * h / 2, 128);
        cr.assign(static_cast<size_t>(pc) * h / 2, 128);
    }
    uint8_t& Y(int x, int r) { return y[static_cast<size_t>(r) * py + x]; }
    uint8_t& Cb(int x, int r) { return cb[static_cast<size_t>(r) * pc + x]; }
    uint8_t& Cr(int x, int r) { return cr[static_cast<size_t>(r) * pc + x]; }
    SfxFrmDesc Desc() {
        SfxFrmDesc d{};
        d.format = 3;
        d.y = {y.data(), py, h};
        d.cb = {cb.data(), pc, h / 2};
        d.cr = {cr.data(), pc, h / 2};
        d.width = w;
        d.height = h;
        d.progressive = 1;
        d.chroma_position = 1;
        d.stream_compo = 17;
        return d;
    }
};

int Kind1(int y) {
    if (y < 16) return 0;
    if (y > 235) return 255;
    return std::min(static_cast<int>(std::trunc((y - 16) * 1.164 + 0.5)), 255);
}

class SfxTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_sfxMessages.clear();
        SJ_Init();
        SFX_Init();
        SFX_SetErrFn(SfxOnError, nullptr);
        work_.assign(SFX_WorkSize(640), 0);
        h_ = sfx_InitHn(work_.data(), static_cast<int32_t>(work_.size()), 640);
        ASSERT_NE(h_, nullptr);
    }
    void TearDown() override {
        SFX_Destroy(h_);
        SFX_Finish();
        SJ_Finish();
    }
    // Converts the whole picture into out (pitch 4 x width unless given).
    void Convert(SfxPicture& p, int32_t mode, std::vector<uint32_t>& out, int32_t pitch = -1,
                 SfxFrmDesc* given = nullptr) {
        SFX_SetCompoMode(h_, mode);
        SFX_SetOutPitchHeight(h_, pitch < 0 ? 4 * p.w : pitch, p.h);
        SfxFrmDesc d = given != nullptr ? *given : p.Desc();
        SfxOutBuf o;
        SFX_SetupCnvFrm(h_, &d, reinterpret_cast<uint8_t*>(out.data()), &o, 0, 0, p.w, p.h);
        SFX_ExecCnvFrm(h_, &d, &o);
    }
    static uint8_t Alpha(uint32_t px) { return static_cast<uint8_t>(px >> 24); }
    std::vector<uint8_t> work_;
    SfxHn* h_ = nullptr;
};

TEST_F(SfxTest, ModeZeroBecomes17) {
    EXPECT_EQ(sfxcnv_IsCnvUpHalf(h_), 0);
    ASSERT_EQ(g_sfxMessages.size(), 1u);
    EXPECT_EQ(g_sfxMessages[0], "E201312: sfxcnv_IsCnvUpHalf : compo is invalid.");
    SfxPicture p(64, 32);
    std::vector<uint32_t> out(64 * 32, 0);
    SFX_SetOutPitchHeight(h_, 256, 32);
    SfxFrmDesc d = p.Desc();
    SfxOutBuf o;
    SFX_SetupCnvFrm(h_, &d, reinterpret_cast<uint8_t*>(out.data()), &o, 0, 0, 64, 32);
    SFX_ExecCnvFrm(h_, &d, &o);
    EXPECT_EQ(h_->compo, 17);
    EXPECT_EQ(out[0], 0xFF000000u);  // black, opaque
}

// The studio-range equations, one chroma sample per 2 x 2 pixels.
TEST_F(SfxTest, Mode17MatchesTheStudioRangeEquations) {
    SfxPicture p(128, 64);
    for (int r = 0; r < 64; ++r)
        for (int x = 0; x < 128; ++x) p.Y(x, r) = static_cast<uint8_t>(16 + (x * 219 / 127 + r) % 220);
    for (int r = 0; r < 32; ++r)
        for (int x = 0; x < 64; ++x) {
            p.Cb(x, r) = static_cast<uint8_t>(16 + (x * 7 + r * 3) % 225);
            p.Cr(x, r) = static_cast<uint8_t>(16 + (x * 5 + r * 11) % 225);
        }
    std::vector<uint32_t> out(128 * 64);
    Convert(p, 17, out);
    double se[3] = {};
    for (int r = 0; r < 64; ++r)
        for (int x = 0; x < 128; ++x) {
            const double yy = 1.164 * (p.Y(x, r) - 16), cb = p.Cb(x / 2, r / 2) - 128, cr = p.Cr(x / 2, r / 2) - 128;
            const double rgb[3] = {yy + 2.017 * cb, yy - 0.392 * cb - 0.813 * cr, yy + 1.596 * cr};  // B, G, R
            const uint32_t px = out[r * 128 + x];
            for (int c = 0; c < 3; ++c) {
                const double e = std::clamp(std::round(rgb[c]), 0.0, 255.0);
                const double d = e - ((px >> (8 * c)) & 0xFF);
                se[c] += d * d;
            }
            ASSERT_EQ(Alpha(px), 255);
        }
    for (double s : se) {
        const double psnr = s == 0 ? 99 : 10 * std::log10(255.0 * 255 * 128 * 64 / s);
        EXPECT_GE(psnr, 40.0);
    }
}

TEST_F(SfxTest, Mode33TakesAlphaFromTheLowerHalf) {
    SfxPicture p(320, 480);
    for (int r = 0; r < 480; ++r)
        for (int x = 0; x < 320; ++x) p.Y(x, r) = static_cast<uint8_t>(r < 240 ? 128 : (x + 3 * r) % 256);
    std::vector<uint32_t> out(320 * 480, 0xEEEEEEEE);
    Convert(p, 33, out, 1280);
    int wrong = 0;
    for (int r = 0; r < 240; ++r)
        for (int x = 0; x < 320; ++x) wrong += Alpha(out[r * 320 + x]) != Kind1(p.Y(x, 240 + r));
    EXPECT_EQ(wrong, 0);
    for (int r = 240; r < 480; ++r) ASSERT_EQ(out[r * 320 + 7], 0xEEEEEEEEu) << r;  // 240 rows written
}

TEST_F(SfxTest, Mode65FollowsTheStreamMode) {
    // Y 40: band table 4 gives level 1 (alpha 127), band table 5 level 0 (alpha 0).
    SfxPicture p(64, 32);
    std::fill(p.y.begin(), p.y.end(), 40);
    std::vector<uint32_t> out(64 * 32);
    SfxFrmDesc d = p.Desc();
    d.stream_compo = 81;
    Convert(p, 65, out, -1, &d);
    EXPECT_EQ(Alpha(out[100]), 127);
    d.stream_compo = 17;
    Convert(p, 65, out, -1, &d);
    EXPECT_EQ(Alpha(out[100]), 0);
}

TEST_F(SfxTest, TheKeyTableIsBuiltOncePerRunOfItsMode) {
    SfxPicture p(64, 32);
    std::fill(p.y.begin(), p.y.end(), 200);
    std::vector<uint32_t> out(64 * 32);
    Convert(p, 49, out);
    EXPECT_EQ(Alpha(out[0]), 255);
    // Spoil the held table's alpha for Y 200: a second conversion in 49 keeps it.
    CftLaneTable* t = reinterpret_cast<CftLaneTable*>(h_->table);
    t->lanes[200][3] = 0;
    Convert(p, 49, out);
    EXPECT_EQ(Alpha(out[0]), 0);
    // 81 then 49 builds again.
    Convert(p, 81, out);
    t->lanes[200][3] = 0;
    Convert(p, 49, out);
    EXPECT_EQ(Alpha(out[0]), 255);
}

TEST_F(SfxTest, ModesOutsideTheTableConvertNothing) {
    SfxPicture p(64, 32);
    for (int32_t mode : {113, 241, 273}) {
        g_sfxMessages.clear();
        SFX_SetCompoMode(h_, mode);
        EXPECT_EQ(sfxcnv_IsCnvUpHalf(h_), 0);
        EXPECT_TRUE(g_sfxMessages.empty());
        std::vector<uint32_t> out(64 * 32, 0x12345678);
        Convert(p, mode, out);
        EXPECT_EQ(g_sfxMessages, std::vector<std::string>{"E4111902: sfxcnv_ChkCompoByCbFunc : compo is not support."});
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint32_t v) { return v == 0x12345678; }));
    }
}

TEST_F(SfxTest, SetupMovesThePlanesByEvenSteps) {
    SfxPicture p(64, 32);
    SfxFrmDesc d = p.Desc();
    SFX_SetCompoMode(h_, 17);
    SFX_SetOutPitchHeight(h_, 256, 32);
    std::vector<uint32_t> out(64 * 32);
    SfxOutBuf o;
    SFX_SetupCnvFrm(h_, &d, reinterpret_cast<uint8_t*>(out.data()), &o, 3, 5, 40, 20);
    EXPECT_EQ(d.y.address, p.y.data() + 4 * p.py + 2);
    EXPECT_EQ(d.cb.address, p.cb.data() + 2 * p.pc + 1);
    EXPECT_EQ(d.cr.address, p.cr.data() + 2 * p.pc + 1);
    EXPECT_EQ(d.y.rows, 28);
    EXPECT_EQ(d.cb.rows, 14);
    EXPECT_EQ(o.width, 40);
    EXPECT_EQ(o.height, 20);
    EXPECT_EQ(o.pitch, 256);
    EXPECT_EQ(d.width, 40);
}

TEST_F(SfxTest, PitchZeroIsReportedAndFourTimesTheWidthUsed) {
    SfxPicture p(64, 32);
    std::fill(p.y.begin(), p.y.end(), 235);
    std::vector<uint32_t> out(64 * 32, 0);
    Convert(p, 17, out, 0);
    EXPECT_EQ(g_sfxMessages, std::vector<std::string>{"E05070809: please set pitch by mwPlyFxSetOutBufPitchHeight()."});
    const uint32_t last = out[64 * 31 + 63];  // the last pixel at 4 x width
    EXPECT_EQ(Alpha(last), 255);
    EXPECT_GE(last & 0xFF, 250u);
}

TEST_F(SfxTest, WorkSizeRule) {
    std::vector<uint8_t> work(SFX_WorkSize(320));
    EXPECT_EQ(SFX_WorkSize(320), 480 * 8 + 8285);
    EXPECT_EQ(sfx_InitHn(work.data(), static_cast<int32_t>(work.size()) - 1, 320), nullptr);
    EXPECT_EQ(g_sfxMessages, std::vector<std::string>{"E201194: sfx_InitHn: work size is short."});
    SfxHn* h = sfx_InitHn(work.data(), static_cast<int32_t>(work.size()), 320);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h->table) % 32, 0u);
    SFX_Destroy(h);
}

TEST_F(SfxTest, UserDataDConvertsFieldByField) {
    // Top field (first half of each plane) dark, bottom field bright.
    SfxPicture p(64, 32);
    for (int r = 0; r < 32; ++r)
        for (int x = 0; x < 64; ++x) p.Y(x, r) = r < 16 ? 16 : 235;
    uint8_t user[24] = {};
    user[18] = 'D';
    SfxFrmDesc d = p.Desc();
    d.user = user;
    d.user_size = sizeof user;
    std::vector<uint32_t> out(64 * 32, 0);
    Convert(p, 17, out, -1, &d);
    for (int r = 0; r < 32; ++r) ASSERT_EQ((out[r * 64 + 5] & 0xFF) > 128, r % 2 == 1) << r;
    // Without the mark the frame converts as it lies.
    d.user = nullptr;
    Convert(p, 17, out, -1, &d);
    EXPECT_LT(out[1 * 64 + 5] & 0xFF, 128u);
    EXPECT_GT(out[20 * 64 + 5] & 0xFF, 128u);
}

std::string SfxTag(const std::string& name, const std::string& data) {
    std::string t = name;
    t.resize(8, '\0');
    char size[9];
    std::snprintf(size, sizeof size, "%08X", static_cast<unsigned>(data.size()));
    return t + size + data;
}

TEST_F(SfxTest, InformationBlockAndDepthRange) {
    const uint8_t* chunk = reinterpret_cast<const uint8_t*>(1);
    int32_t size = -1;
    SFX_GetInfo(h_, &chunk, &size);
    EXPECT_EQ(chunk, nullptr);
    SfxFrmDesc d{};
    d.frame = 1;
    int32_t lo = -1, hi = -1;
    SFX_GetFrmZRange(h_, &d, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0x7FFFFFFF);
    const std::string frm = SfxTag("ZMFSIZE", "a") + SfxTag("ZMFDATA", "0 10 20   1 30 40   ");
    const std::string info = SfxTag("SFXZ", SfxTag("ZMHDR", "") + SfxTag("ZMVFRM", frm)) + SfxTag("SFXINFE", "");
    SFX_SetInfo(h_, reinterpret_cast<const uint8_t*>(info.data()), static_cast<int32_t>(info.size()));
    SFX_GetInfo(h_, &chunk, &size);
    EXPECT_EQ(chunk, reinterpret_cast<const uint8_t*>(info.data()));
    SFX_GetFrmZRange(h_, &d, &lo, &hi);
    EXPECT_EQ(lo, 0x30);
    EXPECT_EQ(hi, 0x40);
    // Without "SFXZ" (it lies after the end tag here) the range is the default.
    const std::string late = SfxTag("SFXINFE", "") + SfxTag("SFXZ", SfxTag("ZMVFRM", frm));
    SFX_SetInfo(h_, reinterpret_cast<const uint8_t*>(late.data()), static_cast<int32_t>(late.size()));
    SFX_GetFrmZRange(h_, &d, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0x7FFFFFFF);
}

}  // namespace
