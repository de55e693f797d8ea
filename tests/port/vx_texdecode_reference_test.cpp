// Console texture conversions against plain references: each layout written
// here texel by texel from its description (the twiddled index as a sum over
// bit levels, tiles walked in order, the bump formula worked in place) and
// compared with the converters over random data (fixed seeds) at every
// power-of-two side, with a row pitch wider than the row so that the bytes
// past each row are seen to stay untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "port/vx_texdecode.h"

namespace {

constexpr uint8_t kUntouched = 0xC3;
constexpr int kSides[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024};

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng() >> 24);
    return v;
}

// Source index of (x, y) in a twiddled square of side s: the sum over bit
// levels b from s/2 down to 1 of b^2 x ((y AND b ? 1 : 0) + (x AND b ? 2 : 0)).
size_t TwiddledAt(int x, int y, int s) {
    size_t index = 0;
    for (int b = s / 2; b >= 1; b /= 2) index += static_cast<size_t>(b) * b * (((y & b) ? 1 : 0) + ((x & b) ? 2 : 0));
    return index;
}

// The bump value of an elevation byte: (1 - sin(e x 360/255 degrees)) x 7.5,
// limited to [0, 15], truncated, repeated in all four nibbles.
uint16_t BumpOf(uint8_t e) {
    const float degrees = static_cast<float>(e) * 360.0f / 255.0f;
    float v = (1.0f - std::sin(degrees * 3.14159265f / 180.0f)) * 7.5f;
    v = v < 0.0f ? 0.0f : (v > 15.0f ? 15.0f : v);
    const int n = static_cast<int>(v);
    return static_cast<uint16_t>(n * 0x1111);
}

// A destination of `rows` rows of `pitch` bytes, all of them untouched.
struct Rows {
    Rows(int rowBytes, int rows) : rowBytes(rowBytes), pitch(rowBytes + 24), bytes(static_cast<size_t>(pitch) * rows) {
        std::memset(bytes.data(), kUntouched, bytes.size());
    }
    uint8_t* At(int x, int y, int bpp) { return &bytes[static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bpp]; }
    int rowBytes;
    int pitch;
    std::vector<uint8_t> bytes;
};

// Compares the converter's rows with the reference's, row by row, and checks
// that the bytes past each row were left alone.
void ExpectSameRows(const Rows& got, const Rows& want, const char* what, int side) {
    const int rows = static_cast<int>(got.bytes.size() / got.pitch);
    for (int y = 0; y < rows; ++y) {
        const uint8_t* g = &got.bytes[static_cast<size_t>(y) * got.pitch];
        const uint8_t* w = &want.bytes[static_cast<size_t>(y) * want.pitch];
        for (int i = 0; i < got.rowBytes; ++i)
            ASSERT_EQ(g[i], w[i]) << what << " side " << side << " row " << y << " byte " << i;
        for (int i = got.rowBytes; i < got.pitch; ++i)
            ASSERT_EQ(g[i], kUntouched) << what << " side " << side << " row " << y << " past the row";
    }
}

TEST(TexDecodeReference, TwiddledTexelsOfTwoBytes) {
    for (uint32_t code : {kPvrArgb1555, kPvrRgb565, kPvrArgb4444}) {
        for (int side : kSides) {
            const std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(side) * side * 2, 100 + side);
            Rows want(side * 2, side), got(side * 2, side);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) std::memcpy(want.At(x, y, 2), &src[TwiddledAt(x, y, side) * 2], 2);
            ASSERT_TRUE(vxConvertPvrLevel(kPvrTwiddled, code, src.data(), src.size(), nullptr, 0, side, side,
                                          got.bytes.data(), got.pitch));
            ExpectSameRows(got, want, "twiddled 16-bit", side);
        }
    }
}

TEST(TexDecodeReference, TwiddledPalettisedBytes) {
    for (int side : kSides) {
        const std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(side) * side, 200 + side);
        Rows want(side, side), got(side, side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) *want.At(x, y, 1) = src[TwiddledAt(x, y, side)];
        ASSERT_TRUE(vxConvertPvrLevel(kPvrPal8Data, kPvrPal8, src.data(), src.size(), nullptr, 0, side, side,
                                      got.bytes.data(), got.pitch));
        ExpectSameRows(got, want, "8-bit palettised", side);
    }
}

TEST(TexDecodeReference, FourBitPalettisedGroups) {
    for (int side : kSides) {
        const int groups = (side + 1) / 2;
        const std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(groups) * groups * 2, 300 + side);
        Rows want(side, side), got(side, side);
        for (int gy = 0; gy < groups; ++gy) {
            for (int gx = 0; gx < groups; ++gx) {
                const uint8_t* p = &src[TwiddledAt(gx, gy, groups) * 2];
                const int x = gx * 2, y = gy * 2;
                *want.At(x, y, 1) = p[0] & 15;
                if (x + 1 < side) *want.At(x + 1, y, 1) = p[1] & 15;
                if (y + 1 < side) *want.At(x, y + 1, 1) = p[0] >> 4;
                if (x + 1 < side && y + 1 < side) *want.At(x + 1, y + 1, 1) = p[1] >> 4;
            }
        }
        ASSERT_TRUE(vxConvertPvrLevel(kPvrPal4Data, kPvrPal4, src.data(), src.size(), nullptr, 0, side, side,
                                      got.bytes.data(), got.pitch));
        ExpectSameRows(got, want, "4-bit palettised", side);
    }
}

TEST(TexDecodeReference, VectorQuantisedBlocks) {
    struct Case {
        uint32_t dataFormat;
        size_t codebookBytes;
    };
    // The full codebook, and a small one whose indices all lie inside it.
    const Case cases[] = {{kPvrVq, 2048}, {kPvrSmallVq, 128}};
    for (const Case& c : cases) {
        const size_t entries = c.codebookBytes / 8;
        const std::vector<uint8_t> codebook = RandomBytes(c.codebookBytes, 400 + c.codebookBytes);
        for (int side : kSides) {
            const int blocks = (side + 1) / 2;
            std::vector<uint8_t> indices = RandomBytes(static_cast<size_t>(blocks) * blocks, 500 + side);
            for (auto& i : indices) i = static_cast<uint8_t>(i % entries);
            Rows want(side * 2, side), got(side * 2, side);
            for (int by = 0; by < blocks; ++by) {
                for (int bx = 0; bx < blocks; ++bx) {
                    const uint8_t* entry = &codebook[indices[TwiddledAt(bx, by, blocks)] * 8];
                    // Entry texels 0, 1, 2, 3 at (x, y), (x, y + 1), (x + 1, y), (x + 1, y + 1).
                    const int x = bx * 2, y = by * 2;
                    std::memcpy(want.At(x, y, 2), entry, 2);
                    if (y + 1 < side) std::memcpy(want.At(x, y + 1, 2), entry + 2, 2);
                    if (x + 1 < side) std::memcpy(want.At(x + 1, y, 2), entry + 4, 2);
                    if (x + 1 < side && y + 1 < side) std::memcpy(want.At(x + 1, y + 1, 2), entry + 6, 2);
                }
            }
            ASSERT_TRUE(vxConvertPvrLevel(c.dataFormat, kPvrRgb565, indices.data(), indices.size(), codebook.data(),
                                          codebook.size(), side, side, got.bytes.data(), got.pitch));
            ExpectSameRows(got, want, "vector-quantised", side);
        }
    }
}

TEST(TexDecodeReference, StrayIndexAnywhereRefusesTheLevel) {
    // A 16-entry codebook; one index past it, in the first, a middle or the
    // last block, refuses the whole level with nothing written.
    const std::vector<uint8_t> codebook = RandomBytes(128, 600);
    for (int side : {2, 4, 16, 64, 256}) {
        const size_t blocks = static_cast<size_t>(side / 2) * (side / 2);
        for (size_t at : {size_t{0}, blocks / 2, blocks - 1}) {
            std::vector<uint8_t> indices(blocks, 15);
            indices[at] = 16;
            Rows got(side * 2, side);
            EXPECT_FALSE(vxConvertPvrLevel(kPvrSmallVq, kPvrRgb565, indices.data(), indices.size(), codebook.data(),
                                           codebook.size(), side, side, got.bytes.data(), got.pitch))
                << side << " at " << at;
            EXPECT_EQ(got.bytes, std::vector<uint8_t>(got.bytes.size(), kUntouched)) << side << " at " << at;
        }
    }
}

TEST(TexDecodeReference, BumpTexels) {
    for (int side : kSides) {
        const std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(side) * side * 2, 700 + side);
        Rows want(side * 2, side), got(side * 2, side);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const uint16_t v = BumpOf(src[TwiddledAt(x, y, side) * 2 + 1]);
                std::memcpy(want.At(x, y, 2), &v, 2);
            }
        }
        ASSERT_TRUE(vxConvertPvrLevel(kPvrTwiddled, kPvrBump, src.data(), src.size(), nullptr, 0, side, side,
                                      got.bytes.data(), got.pitch));
        ExpectSameRows(got, want, "bump", side);
    }
}

TEST(TexDecodeReference, BumpEveryElevation) {
    // A 16 x 16 square holding each elevation once (in twiddled order, so that
    // the texel of source index i has elevation i).
    std::vector<uint8_t> src(512);
    for (int i = 0; i < 256; ++i) src[i * 2] = static_cast<uint8_t>(i * 7), src[i * 2 + 1] = static_cast<uint8_t>(i);
    Rows got(32, 16);
    ASSERT_TRUE(vxConvertPvrLevel(kPvrTwiddled, kPvrBump, src.data(), src.size(), nullptr, 0, 16, 16, got.bytes.data(),
                                  got.pitch));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            uint16_t v;
            std::memcpy(&v, got.At(x, y, 2), 2);
            ASSERT_EQ(v, BumpOf(static_cast<uint8_t>(TwiddledAt(x, y, 16)))) << x << "," << y;
        }
    }
}

TEST(TexDecodeReference, Rgb5a3TilesAtEdgeSizes) {
    // 4 x 4 tiles of big-endian texels, row by row inside the tile; texels past
    // the image's right and bottom edges are skipped.
    const int sizes[][2] = {{1, 1}, {3, 7}, {4, 4}, {5, 9}, {64, 4}, {256, 256}, {257, 130}, {1024, 1024}};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        const int tilesWide = (w + 3) / 4, tilesHigh = (h + 3) / 4;
        const std::vector<uint8_t> src =
            RandomBytes(static_cast<size_t>(tilesWide) * tilesHigh * 32, 800 + static_cast<uint32_t>(w * 7 + h));
        Rows want(w * 4, h), got(w * 4, h);
        const uint8_t* s = src.data();
        for (int ty = 0; ty < tilesHigh; ++ty) {
            for (int tx = 0; tx < tilesWide; ++tx) {
                for (int y = ty * 4; y < ty * 4 + 4; ++y) {
                    for (int x = tx * 4; x < tx * 4 + 4; ++x, s += 2) {
                        if (x >= w || y >= h) continue;
                        const uint32_t v = static_cast<uint32_t>(s[0]) << 8 | s[1];
                        uint32_t a, r, g, b;
                        if (v & 0x8000) {
                            a = 255, r = (v >> 10 & 31) * 255 / 31, g = (v >> 5 & 31) * 255 / 31,
                            b = (v & 31) * 255 / 31;
                        } else {
                            a = (v >> 12 & 7) * 255 / 7, r = (v >> 8 & 15) * 17, g = (v >> 4 & 15) * 17,
                            b = (v & 15) * 17;
                        }
                        const uint32_t argb = a << 24 | r << 16 | g << 8 | b;
                        std::memcpy(want.At(x, y, 4), &argb, 4);
                    }
                }
            }
        }
        ASSERT_TRUE(vxConvertGvrPixels(kGvrFormatRgb5a3, src.data(), src.size(), w, h, got.bytes.data(), got.pitch));
        ExpectSameRows(got, want, "RGB5A3", w * 10000 + h);
    }
}

}  // namespace
