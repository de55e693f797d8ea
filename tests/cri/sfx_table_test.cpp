// Composition tables and depth information: each table against its formula
// computed here on its own, and the depth records read from tag blocks written
// here, including records that run past their data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cri/adx/sj.h"
#include "cri/sofdec/sfx_table.h"

namespace {

int32_t Round(double v) { return static_cast<int32_t>(std::trunc(v + 0.5)); }

// A tag: name padded to 8 bytes, the size as 8 hexadecimal digits, the data.
std::string SfxTableTag(const std::string& name, const std::string& data) {
    std::string t = name;
    t.resize(8, '\0');
    char size[9];
    std::snprintf(size, sizeof size, "%08X", static_cast<unsigned>(data.size()));
    return t + size + data;
}

// A "ZMFDATA" of n records of 0x40 bytes: "n lo hi", lo = 0x100 n, hi = 0x1000 + n.
std::string Records(int n) {
    std::string data;
    for (int i = 0; i < n; ++i) {
        char r[0x40];
        std::memset(r, ' ', sizeof r);
        const int len = std::snprintf(r, sizeof r, "%x %x %x", i, 0x100 * i, 0x1000 + i);
        r[len] = ' ';
        data.append(r, sizeof r);
    }
    return data;
}

class SfxTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        SJ_Init();
        sfxa_Reset();
        sfxz_Reset();
        sfxz_SetRangeExpansion(1);
    }
    void TearDown() override { SJ_Finish(); }
    CftLaneTable table_{};
};

TEST_F(SfxTableTest, LumaTableKind1) {
    uint8_t t[256];
    sfxcnv_MakeLumaTable(t);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[15], 0);
    EXPECT_EQ(t[16], 0);
    EXPECT_EQ(t[17], 1);
    EXPECT_EQ(t[235], 255);
    EXPECT_EQ(t[236], 255);
    EXPECT_EQ(t[255], 255);
    for (int i = 16; i < 236; ++i) EXPECT_EQ(t[i], std::min(Round((i - 16) * 1.164), 255)) << i;
}

TEST_F(SfxTableTest, KeyTableKind2WithDefaults) {
    SfxAHn* a = sfxa_Create();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(sfxa_IsDirty(a), 1);
    sfxcnv_MakeKeyTable(a->invert, a->low, a->high, &table_);
    for (int y = 0; y <= 30; ++y) EXPECT_EQ(table_.lanes[y][3], 0) << y;
    EXPECT_EQ(table_.lanes[31][3], 0);
    EXPECT_EQ(table_.lanes[32][3], 192);
    EXPECT_EQ(table_.lanes[100][3], 16320);
    for (int y = 101; y < 256; ++y) EXPECT_EQ(table_.lanes[y][3], 16320) << y;
    // Colour: 64 x 1.164 x (Y - 16), the same in B, G and R.
    for (int y : {16, 100, 235}) {
        for (int l = 0; l < 3; ++l) EXPECT_EQ(table_.lanes[y][l], Round(74.496 * (y - 16))) << y;
    }
    // Chroma: studio-range coefficients within one step of 1/64.
    for (int c : {16, 128, 240}) {
        const double x = 64.0 * (c - 128);
        EXPECT_NEAR(table_.lanes[256 + c][0], x * 2.017, 1.0 + std::fabs(x) * 0.002) << c;
        EXPECT_NEAR(table_.lanes[512 + c][2], x * 1.596, 1.0 + std::fabs(x) * 0.002) << c;
        EXPECT_EQ(table_.lanes[256 + c][3], 0);
    }
    // Inverted key.
    sfxcnv_MakeKeyTable(1, 31, 100, &table_);
    EXPECT_EQ(table_.lanes[30][3], 16320);
    EXPECT_EQ(table_.lanes[100][3], 0);
    EXPECT_EQ(table_.lanes[101][3], 0);
    sfxa_ClearDirty(a);
    EXPECT_EQ(sfxa_IsDirty(a), 0);
}

TEST_F(SfxTableTest, BandTables) {
    sfxcnv_MakeBandTable4(&table_, 0, 127, 255);
    for (int i = 0; i <= 8; ++i) {
        EXPECT_EQ(table_.lanes[i][0], 0);
        EXPECT_EQ(table_.lanes[i][2], 0);
        EXPECT_EQ(table_.lanes[i][3], 0);
    }
    for (int l = 0; l < 3; ++l) EXPECT_EQ(table_.lanes[126][l], 16320);
    EXPECT_EQ(table_.lanes[126][3], 127 * 64);
    EXPECT_EQ(table_.lanes[200][0], Round(51 * 64.0 * 255 / 110));
    EXPECT_EQ(table_.lanes[200][3], 255 * 64);
    sfxcnv_MakeBandTable5(&table_, 0, 127, 255);
    EXPECT_EQ(table_.lanes[10][0], -1160);
    EXPECT_EQ(table_.lanes[10][3], 0);
    EXPECT_EQ(table_.lanes[100][1], Round(32 * 64.0 * 255 / 55));
    EXPECT_EQ(table_.lanes[100][3], 127 * 64);
    EXPECT_EQ(table_.lanes[130][3], 255 * 64);
    EXPECT_EQ(table_.lanes[129][3], 127 * 64);
    EXPECT_EQ(table_.lanes[150][2], Round(97 * 64.0 * 255 / 111));
}

// Inverts by Gauss-Jordan elimination (the table's builder uses cofactors).
void Invert(double a[3][3], double out[3][3]) {
    double m[3][6];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            m[r][c] = a[r][c];
            m[r][3 + c] = r == c ? 1.0 : 0.0;
        }
    }
    for (int c = 0; c < 3; ++c) {
        int p = c;
        for (int r = c + 1; r < 3; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[p][c])) p = r;
        for (int k = 0; k < 6; ++k) std::swap(m[c][k], m[p][k]);
        const double d = m[c][c];
        for (int k = 0; k < 6; ++k) m[c][k] /= d;
        for (int r = 0; r < 3; ++r) {
            if (r == c) continue;
            const double f = m[r][c];
            for (int k = 0; k < 6; ++k) m[r][k] -= f * m[c][k];
        }
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r][c] = m[r][3 + c];
}

TEST_F(SfxTableTest, CurveTableKind21) {
    sfxcnv_MakeCurveTable(&table_);
    double a[3][3] = {{77, 150, 29}, {-44, -87, 131}, {131, -110, -21}};
    for (auto& row : a)
        for (double& v : row) v /= 256.0;
    double m[3][3];
    Invert(a, m);
    auto y_curve = [](int i) {
        if (i < 16) return 1.5 * i;
        if (i < 176) return 24 + (i - 16) * 0.5;
        if (i < 192) return 104.0 + (i - 176);
        return std::min(120.0 + 2 * (i - 192), 255.0);
    };
    auto c_curve = [](int i) {
        if (i == 0) return 0.0;
        const int j = std::abs(i - 128);
        const double off = j < 24 ? j / 3.0 : 8 + (j - 24) * 120.0 / 104.0;
        return i >= 128 ? 128 + off : 128 - off;
    };
    int mismatches = 0;
    for (int i = 0; i < 256; ++i) {
        const double y = y_curve(i) * 64, d = (c_curve(i) - 128) * 64;
        const int expect[3][4] = {
            {Round(y * m[2][0]), Round(y * m[1][0]), Round(y * m[0][0]), 16320},
            {Round(d * m[2][1]), Round(d * m[1][1]), Round(d * m[0][1]), 0},
            {Round(d * m[2][2]), Round(d * m[1][2]), Round(d * m[0][2]), 0},
        };
        for (int part = 0; part < 3; ++part)
            for (int l = 0; l < 4; ++l) mismatches += table_.lanes[part * 256 + i][l] != expect[part][l];
    }
    EXPECT_EQ(mismatches, 0);
    // Grey stays grey: Y' alone gives B = G = R within rounding.
    EXPECT_NEAR(table_.lanes[100][0], table_.lanes[100][2], 1);
}

TEST_F(SfxTableTest, HandlePools) {
    std::vector<SfxAHn*> a;
    std::vector<SfxZHn*> z;
    for (int i = 0; i < kSfxHandles; ++i) {
        a.push_back(sfxa_Create());
        z.push_back(sfxz_Create());
        ASSERT_NE(a.back(), nullptr);
        ASSERT_NE(z.back(), nullptr);
    }
    EXPECT_EQ(sfxa_Create(), nullptr);
    EXPECT_EQ(sfxz_Create(), nullptr);
    sfxa_Release(a[5]);
    sfxz_Release(z[7]);
    sfxa_Release(nullptr);
    sfxz_Release(nullptr);
    EXPECT_EQ(sfxa_Create(), a[5]);
    EXPECT_EQ(sfxz_Create(), z[7]);
}

TEST_F(SfxTableTest, DepthRecordOfFrame3Is192BytesIn) {
    const std::string frm = SfxTableTag("ZMFSIZE", "40") + SfxTableTag("ZMFDATA", Records(5));
    std::string sfxz = SfxTableTag("ZMHDR", "hdr") + SfxTableTag("ZMVFRM", frm);
    SfxZHn* z = sfxz_Create();
    sfxz_SetInfo(z, reinterpret_cast<const uint8_t*>(sfxz.data()), static_cast<int32_t>(sfxz.size()));
    EXPECT_EQ(z->hdr_searched, 1);
    EXPECT_NE(z->hdr, nullptr);
    int32_t lo = -1, hi = -1;
    sfxz_GetFrmZRange(z, 3, &lo, &hi);
    EXPECT_EQ(lo, 0x300);
    EXPECT_EQ(hi, 0x1003);
    sfxz_GetFrmZRange(z, 4, &lo, &hi);
    EXPECT_EQ(lo, 0x400);
    // Past the records, or a negative frame: the default range.
    for (int f : {5, 6, -1, 0x7FFFFFFF}) {
        sfxz_GetFrmZRange(z, f, &lo, &hi);
        EXPECT_EQ(lo, 0) << f;
        EXPECT_EQ(hi, 0x7FFFFFFF) << f;
    }
}

TEST_F(SfxTableTest, DepthRecordsThatRunPastTheirData) {
    struct Case {
        std::string frm;
        int frame;
        int lo, hi;
    };
    const std::string five = Records(5);
    const Case cases[] = {
        // the last record cut short by the data's end
        {SfxTableTag("ZMFSIZE", "40") + SfxTableTag("ZMFDATA", five.substr(0, 4 * 0x40 + 0x20)), 4, 0, 0x7FFFFFFF},
        // a record size larger than the data
        {SfxTableTag("ZMFSIZE", "1000") + SfxTableTag("ZMFDATA", five), 0, 0, 0x7FFFFFFF},
        // a huge record size: the offset wraps in 32 bits
        {SfxTableTag("ZMFSIZE", "40000000") + SfxTableTag("ZMFDATA", five), 4, 0, 0x7FFFFFFF},
        // no size tag, no data tag, unreadable size
        {SfxTableTag("ZMFDATA", five), 1, 0, 0x7FFFFFFF},
        {SfxTableTag("ZMFSIZE", "40"), 1, 0, 0x7FFFFFFF},
        {SfxTableTag("ZMFSIZE", "zz") + SfxTableTag("ZMFDATA", five), 1, 0, 0x7FFFFFFF},
        // the search stops at the end tag
        {SfxTableTag("ZMFSIZE", "40") + SfxTableTag("SFXINFE", "") + SfxTableTag("ZMFDATA", five), 1, 0, 0x7FFFFFFF},
        // a record of two numbers only
        {SfxTableTag("ZMFSIZE", "8") + SfxTableTag("ZMFDATA", "1 2     3 4     "), 1, 0, 0x7FFFFFFF},
        {SfxTableTag("ZMFSIZE", "8") + SfxTableTag("ZMFDATA", "1 2 3   4 5 6   "), 1, 5, 6},
    };
    for (const Case& c : cases) {
        // Copy into a block of its own size, so a read past it is seen by the sanitizer.
        const std::string sfxz = SfxTableTag("ZMVFRM", c.frm);
        std::vector<uint8_t> block(sfxz.begin(), sfxz.end());
        SfxZHn* z = sfxz_Create();
        sfxz_SetInfo(z, block.data(), static_cast<int32_t>(block.size()));
        int32_t lo = -1, hi = -1;
        sfxz_GetFrmZRange(z, c.frame, &lo, &hi);
        EXPECT_EQ(lo, c.lo) << c.frm;
        EXPECT_EQ(hi, c.hi) << c.frm;
        sfxz_Release(z);
    }
    // No "SFXZ": the handle gets nulls and every frame has the default range.
    SfxZHn* z = sfxz_Create();
    sfxz_SetInfo(z, nullptr, 0);
    EXPECT_EQ(z->frm, nullptr);
    EXPECT_EQ(z->frm_searched, 1);
    int32_t lo = -1, hi = -1;
    sfxz_GetFrmZRange(z, 0, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0x7FFFFFFF);
}

TEST_F(SfxTableTest, HexReaderStopsAtItsLength) {
    const uint8_t text[] = {'1', 'f', ' ', '0', 'x', '2', '0', ' ', 'a', 'b', 'c'};
    uint32_t v[3] = {};
    EXPECT_EQ(sfx_ReadHex(text, 11, v, 3), 3);
    EXPECT_EQ(v[0], 0x1Fu);
    EXPECT_EQ(v[1], 0x20u);
    EXPECT_EQ(v[2], 0xABCu);
    EXPECT_EQ(sfx_ReadHex(text, 9, v, 3), 3);
    EXPECT_EQ(v[2], 0xAu);  // cut by the length
    EXPECT_EQ(sfx_ReadHex(text, 2, v, 3), 1);
    const uint8_t big[] = "123456789abc";
    EXPECT_EQ(sfx_ReadHex(big, 12, v, 1), 1);
    EXPECT_EQ(v[0], 0xFFFFFFFFu);
}

TEST_F(SfxTableTest, DepthCodeTable) {
    const std::string frm = SfxTableTag("ZMFSIZE", "a") + SfxTableTag("ZMFDATA", "0 100 f00 0 0 0     ");
    const std::string sfxz = SfxTableTag("ZMVFRM", frm);
    SfxZHn* z = sfxz_Create();
    sfxz_SetInfo(z, reinterpret_cast<const uint8_t*>(sfxz.data()), static_cast<int32_t>(sfxz.size()));
    std::vector<uint8_t> area(2048, 0xCD);
    auto code = [&](int i) {
        int32_t c;
        std::memcpy(&c, area.data() + 1024 + 4 * i, 4);
        return c;
    };
    // Without the range expansion the code of Y is L[Y].
    sfxz_SetRangeExpansion(0);
    sfxz_MakeTable(z, 0, area.data());
    const int lo = 0x100, hi = 0xF00, step = (hi - lo) / 207;
    EXPECT_EQ(code(0), 0);
    EXPECT_EQ(code(8), 0);
    EXPECT_EQ(code(9), lo);
    EXPECT_EQ(code(16), lo);
    EXPECT_EQ(code(17), lo);
    EXPECT_EQ(code(100), lo + 83 * step);
    EXPECT_EQ(code(223), lo + 206 * step);
    EXPECT_EQ(code(224), hi);
    EXPECT_EQ(code(239), hi);
    EXPECT_EQ(code(240), 0x7FFFFFFF);
    // With it, through the luminance expansion without rounding.
    sfxz_SetRangeExpansion(1);
    sfxz_MakeTable(z, 0, area.data());
    EXPECT_EQ(code(15), 0);
    EXPECT_EQ(code(16), 0);  // L[0]
    const int e100 = static_cast<int>(84 * static_cast<double>(1.164f));
    EXPECT_EQ(code(100), lo + (e100 - 17) * step);
    EXPECT_EQ(code(236), 0x7FFFFFFF);  // L[255]
    // Frame 1's record has a range of 0 to 0.
    sfxz_MakeTable(z, 1, area.data());
    EXPECT_EQ(code(236), 0x7FFFFFFF);
    EXPECT_EQ(code(209), 0);  // L[224]: the upper end
    EXPECT_EQ(code(100), 0);
}

}  // namespace
