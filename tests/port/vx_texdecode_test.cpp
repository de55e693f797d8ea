// Console texture decoding: headers, every pixel layout, and refusals of data
// that is too short. Expected texels come from hand-worked values or from the
// row-major arrays the fixture writer encoded, never from the decoder.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "port/render/render_types.h"
#include "port/vx_texdecode.h"
#include "tests/port/texdecode_cases.h"
#include "tools/fixture/texture_writer.h"

namespace {

using namespace texcases;

// ---------------------------------------------------------------- RGB5A3 and twiddling

TEST(TexDecode, Rgb5a3Values) {
    struct Case {
        uint16_t in;
        uint32_t out;
    };
    const Case cases[] = {
        {0xFFFF, 0xFFFFFFFF},
        {0x7FFF, 0xFFFFFFFF},
        {0x0F00, 0x00FF0000},
        {0x8000, 0xFF000000},
        // 16*255/31 = 131, 8*255/31 = 65, 255/31 = 8
        {0x8000 | 16 << 10 | 8 << 5 | 1, 0xFF834108},
        // alpha 3*255/7 = 109; 0xA*17, 5*17, 0xC*17
        {0x3A5C, 0x6DAA55CC},
    };
    for (const Case& c : cases) EXPECT_EQ(vxDecodeRgb5a3(c.in), c.out) << std::hex << c.in;
}

TEST(TexDecode, TwiddleIndex) {
    struct Case {
        uint32_t x, y, index;
    };
    // Bits interleaved with y in the low bit of each pair.
    const Case cases[] = {{0, 0, 0}, {1, 0, 2},  {0, 1, 1},  {1, 1, 3},       {2, 0, 8},
                          {0, 2, 4}, {3, 3, 15}, {5, 2, 38}, {0, 512, 262144}};
    for (const Case& c : cases) EXPECT_EQ(vxTwiddleIndex(c.x, c.y), c.index) << c.x << "," << c.y;
}

// ---------------------------------------------------------------- GVR

void CheckRgb5a3Tiles() {
    // 8x8 spans four tiles; 6x5 has partial tiles on the right and bottom.
    for (auto [w, h] : {std::pair{8, 8}, std::pair{6, 5}, std::pair{4, 12}, std::pair{13, 9}}) {
        std::vector<uint16_t> src(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) src[static_cast<size_t>(y) * w + x] = kRgb5a3[(x * 3 + y) % 6];
        std::vector<uint8_t> tiled = fixture::GvrTileRgb5a3(src, w, h);
        const int pitch = w * 4 + 8;  // a pitch wider than the row
        std::vector<uint8_t> dst(static_cast<size_t>(pitch) * h, 0xCD);
        ASSERT_TRUE(vxConvertGvrPixels(kGvrFormatRgb5a3, tiled.data(), tiled.size(), w, h, dst.data(), pitch));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(U32At(dst, static_cast<size_t>(y) * pitch + x * 4), kArgb[(x * 3 + y) % 6])
                    << w << "x" << h << " at " << x << "," << y;
            // The bytes past the row are left alone.
            EXPECT_EQ(dst[static_cast<size_t>(y) * pitch + w * 4], 0xCD);
        }
    }
}

TEST(TexDecode, GvrRgb5a3Tiles) { CheckRgb5a3Tiles(); }

void CheckRgb5a3EveryValue() {
    // A 256 x 256 texture holding each of the 65536 values once, against the
    // colour rules worked here: opaque 5-5-5 (x * 255 / 31), or 3-bit alpha
    // (a * 255 / 7) with 4-4-4 colour (x * 17).
    const int side = 256;
    std::vector<uint16_t> src(65536);
    for (uint32_t v = 0; v < 65536; ++v) src[v] = static_cast<uint16_t>(v * 40503u);  // a permutation
    std::vector<uint8_t> tiled = fixture::GvrTileRgb5a3(src, side, side);
    std::vector<uint8_t> dst(static_cast<size_t>(side) * side * 4);
    ASSERT_TRUE(vxConvertGvrPixels(kGvrFormatRgb5a3, tiled.data(), tiled.size(), side, side, dst.data(), side * 4));
    for (uint32_t i = 0; i < 65536; ++i) {
        const uint32_t v = src[i];
        uint32_t a, r, g, b;
        if (v & 0x8000) {
            a = 255, r = (v >> 10 & 31) * 255 / 31, g = (v >> 5 & 31) * 255 / 31, b = (v & 31) * 255 / 31;
        } else {
            a = (v >> 12 & 7) * 255 / 7, r = (v >> 8 & 15) * 17, g = (v >> 4 & 15) * 17, b = (v & 15) * 17;
        }
        ASSERT_EQ(U32At(dst, static_cast<size_t>(i) * 4), a << 24 | r << 16 | g << 8 | b) << std::hex << v;
    }
}

TEST(TexDecode, GvrRgb5a3EveryValue) { CheckRgb5a3EveryValue(); }

// The 128-bit forms (what a processor without the 256-bit ones runs) give the
// same texels.
TEST(TexDecode, NarrowFormsGiveTheSameTexels) {
    vxTexDecodeWideForms(false);
    CheckRgb5a3Tiles();
    CheckRgb5a3EveryValue();
    vxTexDecodeWideForms(true);
}

TEST(TexDecode, GvrI4Tiles) {
    for (auto [w, h] : {std::pair{16, 8}, std::pair{8, 16}, std::pair{12, 6}}) {
        std::vector<uint8_t> src(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                src[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((x * 7 + y * 3) & 15);
        std::vector<uint8_t> tiled = fixture::GvrTileI4(src, w, h);
        std::vector<uint8_t> dst(static_cast<size_t>(w) * h, 0);
        ASSERT_TRUE(vxConvertGvrPixels(kGvrFormatI4, tiled.data(), tiled.size(), w, h, dst.data(), w));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(dst[static_cast<size_t>(y) * w + x], ((x * 7 + y * 3) & 15) * 17) << x << "," << y;
    }
}

TEST(TexDecode, GvrCmprBlockPlacementByHand) {
    // 16x16: four 8x8 console tiles of four blocks each; the device grid is 4x4
    // blocks, 32 bytes per block row.
    std::vector<uint8_t> console(128, 0);
    const uint8_t block[8] = {0x12, 0x34, 0x56, 0x78, 0x1B, 0xE4, 0x00, 0xFF};
    std::memcpy(&console[16], block, 8);      // tile 0, third block (bottom-left)
    std::memcpy(&console[32 + 8], block, 8);  // tile 1, second block (top-right)
    std::vector<uint8_t> dst(128, 0xAA);
    ASSERT_TRUE(vxConvertGvrPixels(kGvrFormatCmpr, console.data(), console.size(), 16, 16, dst.data(), 32));
    // Colours byte-swapped; each index byte's four fields in reverse order.
    const uint8_t device[8] = {0x34, 0x12, 0x78, 0x56, 0xE4, 0x1B, 0x00, 0xFF};
    for (int by = 0; by < 4; ++by) {
        for (int bx = 0; bx < 4; ++bx) {
            const uint8_t* got = &dst[static_cast<size_t>(by) * 32 + bx * 8];
            const bool marked = (bx == 0 && by == 1) || (bx == 3 && by == 0);
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(got[i], marked ? device[i] : 0) << "block " << bx << "," << by << " byte " << i;
        }
    }
}

TEST(TexDecode, GvrCmprRoundTrip) {
    for (auto [w, h] : {std::pair{16, 16}, std::pair{32, 8}, std::pair{4, 4}, std::pair{8, 12}}) {
        const int bw = (w + 3) / 4, bh = (h + 3) / 4;
        std::vector<uint8_t> blocks(static_cast<size_t>(bw) * bh * 8);
        for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<uint8_t>(i * 37 + 11);
        std::vector<uint8_t> console = fixture::GvrTileCmpr(blocks, w, h);
        std::vector<uint8_t> dst(blocks.size(), 0);
        ASSERT_TRUE(vxConvertGvrPixels(kGvrFormatCmpr, console.data(), console.size(), w, h, dst.data(), bw * 8));
        EXPECT_EQ(dst, blocks) << w << "x" << h;
    }
}

TEST(TexDecode, GvrLinear32Rows) {
    const int w = 3, h = 2;
    std::vector<uint8_t> src(w * h * 4);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i + 1);
    std::vector<uint8_t> dst(16 * h, 0);
    ASSERT_TRUE(vxConvertGvrPixels(kGvrFormatArgb8, src.data(), src.size(), w, h, dst.data(), 16));
    EXPECT_EQ(0, std::memcmp(&dst[0], &src[0], 12));
    EXPECT_EQ(0, std::memcmp(&dst[16], &src[12], 12));
}

TEST(TexDecode, GvrShortDataIsRefused) {
    struct Case {
        uint32_t code;
        int w, h;
        size_t need;  // whole tiles
    };
    const Case cases[] = {{kGvrFormatRgb5a3, 8, 8, 128}, {kGvrFormatRgb5a3, 6, 5, 4 * 32}, {kGvrFormatI4, 16, 8, 64},
                          {kGvrFormatCmpr, 16, 16, 128}, {kGvrFormatCmpr, 4, 4, 32},       {kGvrFormatArgb8, 3, 2, 24}};
    for (const Case& c : cases) {
        EXPECT_EQ(vxGvrSourceSize(c.code, c.w, c.h), c.need);
        std::vector<uint8_t> src(c.need, 0x55);
        std::vector<uint8_t> dst(4096, 0xEE);
        EXPECT_FALSE(vxConvertGvrPixels(c.code, src.data(), c.need - 1, c.w, c.h, dst.data(), 64)) << c.code;
        EXPECT_EQ(dst[0], 0xEE) << "nothing written";
        EXPECT_TRUE(vxConvertGvrPixels(c.code, src.data(), c.need, c.w, c.h, dst.data(), 64)) << c.code;
    }
    std::vector<uint8_t> any(64);
    EXPECT_FALSE(vxConvertGvrPixels(3, any.data(), any.size(), 4, 4, any.data(), 16));
    EXPECT_FALSE(vxConvertGvrPixels(kGvrFormatI4, any.data(), any.size(), 0, 4, any.data(), 16));
}

TEST(TexDecode, GvrHeader) {
    struct Case {
        uint32_t dataFormat;
        bool palettised;
        uint32_t code;
        uint32_t flags;
    };
    const Case cases[] = {
        {5, false, 5, 0x80000000u},   {8, true, 8, 0x80008000u},
        {14, false, 14, 0x80000000u}, {3, false, 0, 0x80000000u},  // read, but no texture format
        {9, true, 0, 0x80008000u},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> chunk =
            fixture::GvrChunk(c.dataFormat, c.palettised, 0x120, 0x34, std::vector<uint8_t>(40));
        VxTexInfo info;
        ASSERT_TRUE(vxReadGvrHeader(&info, chunk.data(), chunk.size()));
        EXPECT_EQ(info.desc.sourceFormat, c.dataFormat);
        EXPECT_EQ(info.desc.formatCode, c.code);
        EXPECT_EQ(info.desc.flags, c.flags);
        EXPECT_EQ(info.desc.width, 0x120);
        EXPECT_EQ(info.desc.height, 0x34);
        EXPECT_EQ(info.desc.dataSize, 40u);
        EXPECT_EQ(info.desc.pixels, chunk.data() + 16);
    }
}

TEST(TexDecode, HeaderDataSizeIsBoundedByChunkAndData) {
    struct Case {
        uint32_t sizeWord;
        size_t pixelBytes;
        uint32_t dataSize;
    };
    const Case cases[] = {
        {48, 40, 40},    // as written
        {4, 40, 0},      // size below 8: nothing, not a wrapped count
        {1000, 40, 40},  // the chunk claims more than there is
        {20, 40, 12},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> gvr = fixture::GvrChunk(5, false, 4, 4, std::vector<uint8_t>(c.pixelBytes), c.sizeWord);
        std::vector<uint8_t> pvr = fixture::PvrChunk(0, 1, 4, 4, std::vector<uint8_t>(c.pixelBytes), c.sizeWord);
        VxTexInfo info;
        ASSERT_TRUE(vxReadGvrHeader(&info, gvr.data(), gvr.size()));
        EXPECT_EQ(info.desc.dataSize, c.dataSize) << c.sizeWord;
        ASSERT_TRUE(vxReadPvrHeader(&info, pvr.data(), pvr.size()));
        EXPECT_EQ(info.desc.dataSize, c.dataSize) << c.sizeWord;
    }
    std::vector<uint8_t> gvr = fixture::GvrChunk(5, false, 4, 4, {});
    VxTexInfo info;
    EXPECT_FALSE(vxReadGvrHeader(&info, gvr.data(), 15));
    EXPECT_EQ(info.desc.formatCode, 0u);
    EXPECT_FALSE(vxReadPvrHeader(&info, gvr.data(), 15));
    EXPECT_FALSE(vxReadGvrHeader(&info, nullptr, 100));
}

TEST(TexDecode, PaletteChunkLayout) {
    // "GVPL", size = 8 + entry bytes (little-endian), format and three fields
    // big-endian, then the entries big-endian from byte 16.
    const std::vector<uint8_t> expected = {'G', 'V', 'P', 'L', 12, 0, 0,    0,    0,    1,
                                           0,   2,   0,   3,   0,  4, 0x12, 0x34, 0xAB, 0xCD};
    EXPECT_EQ(fixture::GvplChunk(1, 2, 3, 4, {0x1234, 0xABCD}), expected);
}

// ---------------------------------------------------------------- PVR header

TEST(TexDecode, PvrHeaderColourCodes) {
    struct Case {
        uint8_t pixelFormat, dataFormat, byte10, byte11;
        uint32_t code, source;
    };
    const Case cases[] = {
        {0, 0x01, 0, 0, 0x00000000u, 0x01000000u},
        {1, 0x01, 0, 0, 0x08000000u, 0x01010000u},
        {2, 0x02, 0, 0, 0x10000000u, 0x02020000u},
        {3, 0x09, 0, 0, 0x18000000u, 0x09030000u},
        {4, 0x01, 0, 0, 0x20000000u, 0x01040000u},
        {6, 0x01, 0, 0, 0x00000000u, 0x01060000u},
        {1, 0x05, 0, 0, 0x28000000u, 0x05010000u},
        {2, 0x06, 0, 0, 0x28000000u, 0x06020000u},
        {0, 0x07, 0, 0, 0x30000000u, 0x07000000u},
        {1, 0x08, 0, 0, 0x30000000u, 0x08010000u},
        // The two whole-word markers.
        {0, 0x00, 0x00, 0x0E, 0x08000000u, 0x01000000u},
        {0, 0x00, 0x08, 0x0E, 0x00000000u, 0x03000000u},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> chunk = fixture::PvrChunk(c.pixelFormat, c.dataFormat, 16, 8, std::vector<uint8_t>(8));
        chunk[10] = c.byte10;
        chunk[11] = c.byte11;
        VxTexInfo info;
        ASSERT_TRUE(vxReadPvrHeader(&info, chunk.data(), chunk.size()));
        EXPECT_EQ(info.desc.formatCode, c.code) << int(c.pixelFormat) << "/" << int(c.dataFormat);
        EXPECT_EQ(info.desc.sourceFormat, c.source) << int(c.pixelFormat) << "/" << int(c.dataFormat);
        EXPECT_EQ(info.desc.flags, 0u);
        EXPECT_EQ(info.desc.width, 16);
        EXPECT_EQ(info.desc.height, 8);
        EXPECT_EQ(info.desc.dataSize, 8u);
    }
}

TEST(TexDecode, PvrDeviceFormats) {
    namespace rc = Ostrel::RenderCore;
    struct Case {
        uint32_t code;
        int32_t format, bpp;
    };
    const Case cases[] = {{kPvrArgb1555, rc::kFormatA1R5G5B5, 2}, {kPvrRgb565, rc::kFormatR5G6B5, 2},
                          {kPvrArgb4444, rc::kFormatA4R4G4B4, 2}, {kPvrYuv422, 0, 0},
                          {kPvrBump, rc::kFormatR5G6B5, 2},       {kPvrPal4, rc::kFormatA8, 1},
                          {kPvrPal8, rc::kFormatA8, 1},           {0x38000000u, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(vxPvrDeviceFormat(c.code), c.format) << std::hex << c.code;
        EXPECT_EQ(vxPvrBytesPerPixel(c.code), c.bpp) << std::hex << c.code;
    }
    const uint32_t mip[] = {0x02, 0x04, 0x06, 0x08, 0x0F, 0x11, 0x12};
    const uint32_t single[] = {0x01, 0x03, 0x05, 0x07, 0x09, 0x0B, 0x0D, 0x0E, 0x10, 0x13, 0x00};
    for (uint32_t f : mip) EXPECT_TRUE(vxPvrHasMipmaps(f)) << f;
    for (uint32_t f : single) EXPECT_FALSE(vxPvrHasMipmaps(f)) << f;
}

// ---------------------------------------------------------------- PVR pixels

TEST(TexDecode, PvrTwiddledArgb1555) {
    for (int side : {1, 2, 8, 32}) {
        std::vector<uint16_t> rows(static_cast<size_t>(side) * side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                rows[static_cast<size_t>(y) * side + x] = static_cast<uint16_t>(0x8000 | y << 5 | x);
        std::vector<uint8_t> src = fixture::PvrTwiddle(Le16Bytes(rows), side, 2);
        std::vector<uint8_t> dst(static_cast<size_t>(side) * side * 2, 0);
        ASSERT_TRUE(vxConvertPvrLevel(kPvrTwiddled, kPvrArgb1555, src.data(), src.size(), nullptr, 0, side, side,
                                      dst.data(), side * 2));
        EXPECT_EQ(dst, Le16Bytes(rows)) << side;
    }
}

TEST(TexDecode, PvrTwiddledByHand) {
    // 2x2 twiddled order: (0,0), (0,1), (1,0), (1,1).
    const std::vector<uint8_t> src = Le16Bytes({0x1111, 0x2222, 0x3333, 0x4444});
    std::vector<uint8_t> dst(8);
    ASSERT_TRUE(vxConvertPvrLevel(kPvrTwiddled, kPvrRgb565, src.data(), src.size(), nullptr, 0, 2, 2, dst.data(), 4));
    EXPECT_EQ(dst, Le16Bytes({0x1111, 0x3333, 0x2222, 0x4444}));
}

TEST(TexDecode, PvrPalettised) {
    const int side = 8;
    std::vector<uint8_t> values(side * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) values[y * side + x] = static_cast<uint8_t>((x + 2 * y) & 15);
    // 4-bit: 32 bytes, one byte per pixel out.
    std::vector<uint8_t> src4 = fixture::PvrTwiddlePal4(values, side);
    ASSERT_EQ(src4.size(), 32u);
    std::vector<uint8_t> dst(side * side, 0xEE);
    ASSERT_TRUE(
        vxConvertPvrLevel(kPvrPal4Data, kPvrPal4, src4.data(), src4.size(), nullptr, 0, side, side, dst.data(), side));
    EXPECT_EQ(dst, values);
    // 8-bit: one twiddled byte per pixel.
    std::vector<uint8_t> values8(side * side);
    for (size_t i = 0; i < values8.size(); ++i) values8[i] = static_cast<uint8_t>(i * 5 + 3);
    std::vector<uint8_t> src8 = fixture::PvrTwiddle(values8, side, 1);
    ASSERT_TRUE(
        vxConvertPvrLevel(kPvrPal8Data, kPvrPal8, src8.data(), src8.size(), nullptr, 0, side, side, dst.data(), side));
    EXPECT_EQ(dst, values8);
    // 4-bit 2x2 by hand: bytes 0x31, 0x42 hold (0,0)=1, (0,1)=3, (1,0)=2, (1,1)=4.
    const uint8_t two[2] = {0x31, 0x42};
    uint8_t out[4] = {};
    ASSERT_TRUE(vxConvertPvrLevel(kPvrPal4Data, kPvrPal4, two, 2, nullptr, 0, 2, 2, out, 2));
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[3], 4);
}

TEST(TexDecode, PvrVectorQuantised) {
    std::vector<std::array<uint16_t, 4>> book(256);
    for (int e = 0; e < 256; ++e)
        book[e] = {static_cast<uint16_t>(0x1000 + e * 4), static_cast<uint16_t>(0x1001 + e * 4),
                   static_cast<uint16_t>(0x1002 + e * 4), static_cast<uint16_t>(0x1003 + e * 4)};
    for (int side : {2, 8, 16}) {
        std::vector<uint8_t> blocks((side / 2) * (side / 2));
        for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<uint8_t>(i * 7 + 1);
        std::vector<uint8_t> codebook = fixture::PvrCodebook(book, 2048);
        std::vector<uint8_t> indices = fixture::PvrVqIndices(blocks, side);
        std::vector<uint8_t> dst(side * side * 2);
        ASSERT_TRUE(vxConvertPvrLevel(kPvrVq, kPvrArgb1555, indices.data(), indices.size(), codebook.data(),
                                      codebook.size(), side, side, dst.data(), side * 2));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                EXPECT_EQ(U16At(dst, (y * side + x) * 2), VqExpected(book, blocks, side, x, y))
                    << side << ":" << x << "," << y;
    }
}

TEST(TexDecode, PvrSmallVectorQuantisedBoundsItsCodebook) {
    struct Case {
        int side;
        size_t codebook;  // bytes
    };
    const Case cases[] = {{16, 128}, {32, 256}, {64, 1024}};
    for (const Case& c : cases) {
        const size_t entries = c.codebook / 8;
        std::vector<std::array<uint16_t, 4>> book(entries);
        for (size_t e = 0; e < entries; ++e)
            book[e] = {static_cast<uint16_t>(e), static_cast<uint16_t>(e + 0x100), static_cast<uint16_t>(e + 0x200),
                       static_cast<uint16_t>(e + 0x300)};
        std::vector<uint8_t> blocks((c.side / 2) * (c.side / 2));
        for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<uint8_t>(i % entries);
        std::vector<uint8_t> data = fixture::PvrCodebook(book, c.codebook);
        ASSERT_EQ(data.size(), c.codebook);
        std::vector<uint8_t> indices = fixture::PvrVqIndices(blocks, c.side);
        data.insert(data.end(), indices.begin(), indices.end());

        VxPvrLayout layout;
        ASSERT_TRUE(vxPvrLayout(kPvrSmallVq, kPvrRgb565, c.side, c.side, &layout)) << c.side;
        EXPECT_EQ(layout.codebookSize, c.codebook);
        EXPECT_EQ(layout.levelOffset[0], c.codebook);
        EXPECT_EQ(layout.total, c.codebook + blocks.size());

        std::vector<uint8_t> dst(c.side * c.side * 2);
        ASSERT_TRUE(vxConvertPvrLevel(kPvrSmallVq, kPvrRgb565, data.data() + c.codebook, blocks.size(), data.data(),
                                      c.codebook, c.side, c.side, dst.data(), c.side * 2));
        for (int y = 0; y < c.side; ++y)
            for (int x = 0; x < c.side; ++x)
                ASSERT_EQ(U16At(dst, (y * c.side + x) * 2), VqExpected(book, blocks, c.side, x, y)) << c.side;

        // One index naming the first entry past the codebook refuses the level.
        data[c.codebook + 5] = static_cast<uint8_t>(entries);
        std::vector<uint8_t> untouched(dst.size(), 0x77);
        EXPECT_FALSE(vxConvertPvrLevel(kPvrSmallVq, kPvrRgb565, data.data() + c.codebook, blocks.size(), data.data(),
                                       c.codebook, c.side, c.side, untouched.data(), c.side * 2));
        EXPECT_EQ(untouched, std::vector<uint8_t>(dst.size(), 0x77));
    }
    // Sides without a small codebook have no layout.
    VxPvrLayout layout;
    EXPECT_FALSE(vxPvrLayout(kPvrSmallVq, kPvrRgb565, 8, 8, &layout));
    EXPECT_FALSE(vxPvrLayout(kPvrSmallVq, kPvrRgb565, 128, 128, &layout));
}

TEST(TexDecode, PvrBumpMap) {
    // Elevation e in the second byte: v = (1 - sin(e * 360/255 degrees)) * 7.5,
    // truncated, repeated in all four nibbles.
    struct Case {
        uint8_t e;
        uint16_t pixel;
    };
    // 0 -> 7.5; 64 -> 90.35 deg, v = 0.0001; 191 -> 269.65 deg, v = 14.9999; 128 -> 180.7 deg, v = 7.59
    const Case cases[] = {{0, 0x7777}, {64, 0x0000}, {191, 0xEEEE}, {128, 0x7777}};
    for (const Case& c : cases) {
        const uint8_t src[2] = {0x5A, c.e};
        uint16_t out = 0xFFFF;
        ASSERT_TRUE(
            vxConvertPvrLevel(kPvrTwiddled, kPvrBump, src, 2, nullptr, 0, 1, 1, reinterpret_cast<uint8_t*>(&out), 2));
        EXPECT_EQ(out, c.pixel) << int(c.e);
    }
}

TEST(TexDecode, PvrRectangleCopiesRows) {
    const int w = 8, h = 4;
    std::vector<uint8_t> src(w * h * 2);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> dst(w * h * 2);
    ASSERT_TRUE(
        vxConvertPvrLevel(kPvrRectangle, kPvrArgb4444, src.data(), src.size(), nullptr, 0, w, h, dst.data(), w * 2));
    EXPECT_EQ(dst, src);
    EXPECT_FALSE(vxConvertPvrLevel(kPvrRectangle, kPvrArgb4444, src.data(), src.size() - 1, nullptr, 0, w, h,
                                   dst.data(), w * 2));
}

TEST(TexDecode, PvrShortDataIsRefused) {
    std::vector<uint8_t> src(4096, 0);
    std::vector<uint8_t> dst(8192, 0x99);
    struct Case {
        uint32_t dataFormat, code;
        int side;
        size_t need;
        size_t codebook;
    };
    const Case cases[] = {{kPvrTwiddled, kPvrArgb1555, 16, 512, 0},
                          {kPvrPal8Data, kPvrPal8, 16, 256, 0},
                          {kPvrPal4Data, kPvrPal4, 16, 128, 0},
                          {kPvrVq, kPvrRgb565, 16, 64, 2048}};
    for (const Case& c : cases) {
        const uint8_t* book = c.codebook ? src.data() : nullptr;
        EXPECT_FALSE(vxConvertPvrLevel(c.dataFormat, c.code, src.data(), c.need - 1, book, c.codebook, c.side, c.side,
                                       dst.data(), 64));
        EXPECT_EQ(dst[0], 0x99);
        EXPECT_TRUE(vxConvertPvrLevel(c.dataFormat, c.code, src.data(), c.need, book, c.codebook, c.side, c.side,
                                      dst.data(), 64));
        dst.assign(dst.size(), 0x99);
    }
    // Twiddled forms are squares of a power-of-two side.
    EXPECT_FALSE(vxConvertPvrLevel(kPvrTwiddled, kPvrRgb565, src.data(), src.size(), nullptr, 0, 8, 4, dst.data(), 16));
    EXPECT_FALSE(vxConvertPvrLevel(kPvrTwiddled, kPvrRgb565, src.data(), src.size(), nullptr, 0, 6, 6, dst.data(), 16));
    // Stride and rectangle-twiddled forms have no converter.
    EXPECT_FALSE(vxConvertPvrLevel(kPvrStride, kPvrRgb565, src.data(), src.size(), nullptr, 0, 8, 8, dst.data(), 16));
    VxPvrLayout layout;
    EXPECT_FALSE(vxPvrLayout(kPvrRectTwiddled, kPvrRgb565, 8, 8, &layout));
    EXPECT_FALSE(vxPvrLayout(kPvrTwiddled, kPvrYuv422, 8, 8, &layout));
}

TEST(TexDecode, PvrMipLayouts) {
    struct Case {
        uint32_t dataFormat, code;
        int side;
        int levels;
        std::vector<size_t> offsets;  // device level 0 first
        std::vector<size_t> sizes;
        uint64_t total;
    };
    const Case cases[] = {
        // 2 bytes of padding, then 1x1, 2x2, 4x4 of 2 bytes per pixel.
        {kPvrTwiddledMip, kPvrRgb565, 4, 3, {12, 4, 2}, {32, 8, 2}, 44},
        {kPvrPal8Mip, kPvrPal8, 4, 3, {7, 3, 2}, {16, 4, 1}, 23},
        // Codebook, then index bytes 1 (1x1), 1 (2x2), 4 (4x4), 16 (8x8).
        {kPvrVqMip, kPvrArgb1555, 8, 4, {2054, 2050, 2049, 2048}, {16, 4, 1, 1}, 2070},
        // Small quantised, mip-mapped: 128-byte codebook at side 16.
        {kPvrSmallVqMip, kPvrArgb1555, 16, 5, {128 + 22, 128 + 6, 128 + 2, 128 + 1, 128}, {64, 16, 4, 1, 1}, 128 + 86},
        {kPvrSmallVqMip,
         kPvrArgb1555,
         32,
         6,
         {512 + 86, 512 + 22, 512 + 6, 512 + 2, 512 + 1, 512},
         {256, 64, 16, 4, 1, 1},
         512 + 342},
        // Without mip levels: one level, no padding.
        {kPvrTwiddled, kPvrArgb1555, 8, 1, {0}, {128}, 128},
        {kPvrVq, kPvrArgb1555, 8, 1, {2048}, {16}, 2064},
    };
    for (const Case& c : cases) {
        VxPvrLayout layout;
        ASSERT_TRUE(vxPvrLayout(c.dataFormat, c.code, c.side, c.side, &layout)) << c.dataFormat;
        EXPECT_EQ(layout.levels, c.levels) << c.dataFormat;
        for (int k = 0; k < c.levels; ++k) {
            EXPECT_EQ(layout.levelOffset[k], c.offsets[k]) << c.dataFormat << " level " << k;
            EXPECT_EQ(layout.levelSize[k], c.sizes[k]) << c.dataFormat << " level " << k;
        }
        EXPECT_EQ(layout.total, c.total) << c.dataFormat;
    }
}

TEST(TexDecode, PvrMipChainLevelsDecode) {
    // A 4x4 twiddled ARGB1555 chain: padding, 1x1, 2x2, 4x4; each level a
    // different pattern.
    std::vector<uint8_t> data = {0, 0};
    std::vector<std::vector<uint16_t>> rows;
    for (int side = 1; side <= 4; side *= 2) {
        std::vector<uint16_t> level(side * side);
        for (int i = 0; i < side * side; ++i) level[i] = static_cast<uint16_t>(side * 0x100 + i);
        rows.push_back(level);
        std::vector<uint8_t> tw = fixture::PvrTwiddle(Le16Bytes(level), side, 2);
        data.insert(data.end(), tw.begin(), tw.end());
    }
    VxPvrLayout layout;
    ASSERT_TRUE(vxPvrLayout(kPvrTwiddledMip, kPvrArgb1555, 4, 4, &layout));
    ASSERT_EQ(layout.total, data.size());
    for (int k = 0; k < 3; ++k) {
        const int side = 4 >> k;
        std::vector<uint8_t> dst(side * side * 2);
        ASSERT_TRUE(vxConvertPvrLevel(kPvrTwiddledMip, kPvrArgb1555, data.data() + layout.levelOffset[k],
                                      layout.levelSize[k], nullptr, 0, side, side, dst.data(), side * 2));
        EXPECT_EQ(dst, Le16Bytes(rows[2 - k])) << "level " << k;
    }
}

}  // namespace
