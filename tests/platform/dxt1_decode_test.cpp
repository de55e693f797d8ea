// Software DXT1 decoding (used when the GL has no S3TC) against a pixel-by-pixel
// decoder written here: both colour forms, and images whose sizes are not
// multiples of four.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9_gl.h"
#include "port/byte_order.h"

namespace {

// The B, G, R, A bytes of pixel (x, y) of a DXT1 image `w` pixels wide.
std::vector<uint8_t> ReferencePixel(const std::vector<uint8_t>& blocks, uint32_t w, uint32_t x, uint32_t y) {
    const uint32_t bw = (w + 3) / 4;
    const uint8_t* b = blocks.data() + (static_cast<size_t>(y / 4) * bw + x / 4) * 8;
    const unsigned c0 = byte_order::ReadLe16(b), c1 = byte_order::ReadLe16(b + 2);
    const unsigned sel = (b[4 + y % 4] >> (2 * (x % 4))) & 3;
    auto channel = [](unsigned c, int k) {  // k: 0 red, 1 green, 2 blue, 8-bit
        const unsigned v = k == 0 ? c >> 11 : k == 1 ? (c >> 5) & 63 : c & 31;
        return k == 1 ? v * 255 / 63 : v * 255 / 31;
    };
    std::vector<uint8_t> bgra(4);
    for (int k = 0; k < 3; ++k) {
        const unsigned a = channel(c0, k), z = channel(c1, k);
        unsigned v;
        if (sel == 0) v = a;
        else if (sel == 1) v = z;
        else if (c0 > c1) v = sel == 2 ? (2 * a + z) / 3 : (a + 2 * z) / 3;
        else v = sel == 2 ? (a + z) / 2 : 0;
        bgra[static_cast<size_t>(2 - k)] = static_cast<uint8_t>(v);
    }
    bgra[3] = (c0 <= c1 && sel == 3) ? 0 : 255;
    return bgra;
}

void CheckEverySize() {
    const struct {
        uint32_t w, h;
    } sizes[] = {{4, 4}, {8, 8}, {7, 6}, {1, 1}, {2, 9}, {13, 5}, {64, 32}, {20, 8}, {28, 12}, {36, 4}};
    uint32_t seed = 99;
    for (const auto& size : sizes) {
        SCOPED_TRACE(::testing::Message() << size.w << " x " << size.h);
        const uint32_t blocks = ((size.w + 3) / 4) * ((size.h + 3) / 4);
        std::vector<uint8_t> data(static_cast<size_t>(blocks) * 8);
        for (auto& byte : data) {
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<uint8_t>(seed >> 16);
        }
        // Every other block in the three-colour form (first end point not above
        // the second), including equal end points.
        for (uint32_t i = 0; i < blocks; i += 2) {
            data[i * 8 + 1] = static_cast<uint8_t>(data[i * 8 + 3] & (i % 4 == 0 ? 0x7F : 0xFF));
            if (i % 4 != 0) data[i * 8] = data[i * 8 + 2];
        }
        std::vector<uint8_t> px(3, 0xAB);  // a used vector of another size
        ASSERT_TRUE(d3d9::DecodeBlocks(D3DFMT_DXT1, data.data(), data.size(), size.w, size.h, &px));
        ASSERT_EQ(px.size(), static_cast<size_t>(size.w) * size.h * 4);
        for (uint32_t y = 0; y < size.h; ++y)
            for (uint32_t x = 0; x < size.w; ++x) {
                const std::vector<uint8_t> want = ReferencePixel(data, size.w, x, y);
                const std::vector<uint8_t> got(px.begin() + (static_cast<size_t>(y) * size.w + x) * 4,
                                               px.begin() + (static_cast<size_t>(y) * size.w + x) * 4 + 4);
                ASSERT_EQ(got, want) << "pixel " << x << ", " << y;
            }
    }
}

TEST(Dxt1Decode, EveryPixelMatchesThePixelRulesAtEverySize) { CheckEverySize(); }

void CheckEveryEndPoint() {
    // 65536 blocks: block i has the first end point i and the second ~i, so
    // every 16-bit colour appears as each end point, in both forms; the index
    // rows select every palette entry.
    const uint32_t w = 1024, h = 256;
    std::vector<uint8_t> data(65536u * 8);
    for (uint32_t i = 0; i < 65536; ++i) {
        const uint32_t c1 = 0xFFFFu - i;
        const uint8_t block[8] = {static_cast<uint8_t>(i),
                                  static_cast<uint8_t>(i >> 8),
                                  static_cast<uint8_t>(c1),
                                  static_cast<uint8_t>(c1 >> 8),
                                  0xE4,
                                  0x1B,
                                  0x4E,
                                  0xB1};
        std::copy(block, block + 8, data.begin() + i * 8);
    }
    std::vector<uint8_t> px;
    ASSERT_TRUE(d3d9::DecodeBlocks(D3DFMT_DXT1, data.data(), data.size(), w, h, &px));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const std::vector<uint8_t> want = ReferencePixel(data, w, x, y);
            const size_t at = (static_cast<size_t>(y) * w + x) * 4;
            ASSERT_TRUE(std::equal(want.begin(), want.end(), px.begin() + static_cast<std::ptrdiff_t>(at)))
                << "pixel " << x << ", " << y;
        }
}

TEST(Dxt1Decode, EveryEndPointColourInBothForms) { CheckEveryEndPoint(); }

// The 128-bit form (what a processor without the 256-bit one runs) and the
// 256-bit form without the 512-bit one give the same texels.
TEST(Dxt1Decode, NarrowerFormsGiveTheSameTexels) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "256-bit form" : "128-bit form");
        d3d9::DecodeBlocksWideForms(wide);
        d3d9::DecodeBlocks512BitForm(false);
        CheckEverySize();
        CheckEveryEndPoint();
    }
    d3d9::DecodeBlocksWideForms(true);
}

}  // namespace
