// Console texture conversions against plain references: each layout written
// here texel by texel from its description (the twiddled index as a sum over
// bit levels, tiles walked in order, the bump formula worked in place) and
// compared with the converters over random data (fixed seeds) at every
// power-of-two side, with a row pitch wider than the row so that the bytes
// past each row are seen to stay untouched. Every comparison runs in each
// form the converters have: the 128-bit forms only (what a processor without
// the 256-bit ones runs), the 256-bit forms without the 512-bit ones,
// and the default forms (the ones this processor has).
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

// The largest side the current run checks: the forms other than the default
// run the same loops at every side from 16 on, so their runs stop at 256.
int gMaxSide = 1024;

// Runs `check` in each form, the default last (and left in place).
template <typename Check>
void InEveryForm(Check check) {
    struct Form {
        const char* name;
        bool wide, forms512;
    };
    const Form forms[] = {
        {"128-bit forms", false, false}, {"256-bit forms", true, false}, {"default forms", true, true}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        vxTexDecodeWideForms(form.wide);
        vxTexDecode512BitForms(form.forms512);
        gMaxSide = form.forms512 ? 1024 : 256;
        check();
    }
}

// Compares the converter's rows with the reference's, row by row, and checks
// that the bytes past each row were left alone.
void ExpectSameRows(const Rows& got, const Rows& want, const char* what, int side) {
    const int rows = static_cast<int>(got.bytes.size() / got.pitch);
    for (int y = 0; y < rows; ++y) {
        const uint8_t* g = &got.bytes[static_cast<size_t>(y) * got.pitch];
        const uint8_t* w = &want.bytes[static_cast<size_t>(y) * want.pitch];
        if (std::memcmp(g, w, static_cast<size_t>(got.rowBytes)) != 0) {
            for (int i = 0; i < got.rowBytes; ++i)
                ASSERT_EQ(g[i], w[i]) << what << " side " << side << " row " << y << " byte " << i;
        }
        for (int i = got.rowBytes; i < got.pitch; ++i)
            ASSERT_EQ(g[i], kUntouched) << what << " side " << side << " row " << y << " past the row";
    }
}

TEST(TexDecodeReference, TwiddledTexelsOfTwoBytes) {
    InEveryForm([&] {
        for (uint32_t code : {kPvrArgb1555, kPvrRgb565, kPvrArgb4444}) {
            for (int side : kSides) {
                if (side > gMaxSide) continue;
                const std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(side) * side * 2, 100 + side);
                Rows want(side * 2, side), got(side * 2, side);
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x) std::memcpy(want.At(x, y, 2), &src[TwiddledAt(x, y, side) * 2], 2);
                ASSERT_TRUE(vxConvertPvrLevel(kPvrTwiddled, code, src.data(), src.size(), nullptr, 0, side, side,
                                              got.bytes.data(), got.pitch));
                ExpectSameRows(got, want, "twiddled 16-bit", side);
            }
        }
    });
}

TEST(TexDecodeReference, TwiddledPalettisedBytes) {
    InEveryForm([&] {
        for (int side : kSides) {
            if (side > gMaxSide) continue;
            const std::vector<uint8_t> src = RandomBytes(static_cast<size_t>(side) * side, 200 + side);
            Rows want(side, side), got(side, side);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) *want.At(x, y, 1) = src[TwiddledAt(x, y, side)];
            ASSERT_TRUE(vxConvertPvrLevel(kPvrPal8Data, kPvrPal8, src.data(), src.size(), nullptr, 0, side, side,
                                          got.bytes.data(), got.pitch));
            ExpectSameRows(got, want, "8-bit palettised", side);
        }
    });
}

TEST(TexDecodeReference, FourBitPalettisedGroups) {
    InEveryForm([&] {
        for (int side : kSides) {
            if (side > gMaxSide) continue;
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
    });
}

TEST(TexDecodeReference, VectorQuantisedBlocks) {
    InEveryForm([&] {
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
                if (side > gMaxSide) continue;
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
    });
}

TEST(TexDecodeReference, StrayIndexAnywhereRefusesTheLevel) {
    InEveryForm([&] {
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
    });
}

TEST(TexDecodeReference, BumpTexels) {
    InEveryForm([&] {
        for (int side : kSides) {
            if (side > gMaxSide) continue;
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
    });
}

TEST(TexDecodeReference, BumpEveryElevation) {
    InEveryForm([&] {
        // A 16 x 16 square holding each elevation once (in twiddled order, so that
        // the texel of source index i has elevation i).
        std::vector<uint8_t> src(512);
        for (int i = 0; i < 256; ++i)
            src[i * 2] = static_cast<uint8_t>(i * 7), src[i * 2 + 1] = static_cast<uint8_t>(i);
        Rows got(32, 16);
        ASSERT_TRUE(vxConvertPvrLevel(kPvrTwiddled, kPvrBump, src.data(), src.size(), nullptr, 0, 16, 16,
                                      got.bytes.data(), got.pitch));
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                uint16_t v;
                std::memcpy(&v, got.At(x, y, 2), 2);
                ASSERT_EQ(v, BumpOf(static_cast<uint8_t>(TwiddledAt(x, y, 16)))) << x << "," << y;
            }
        }
    });
}

TEST(TexDecodeReference, Rgb5a3TilesAtEdgeSizes) {
    InEveryForm([&] {
        // 4 x 4 tiles of big-endian texels, row by row inside the tile; texels past
        // the image's right and bottom edges are skipped.
        // Rows of one, two, three and many whole tiles, with and without an edge tile.
        const int sizes[][2] = {{1, 1},   {3, 7},  {4, 4},     {5, 9},     {8, 4},      {12, 8},
                                {20, 12}, {64, 4}, {256, 256}, {257, 130}, {1024, 1024}};
        for (const auto& size : sizes) {
            const int w = size[0], h = size[1];
            if (w > gMaxSide) continue;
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
            ASSERT_TRUE(
                vxConvertGvrPixels(kGvrFormatRgb5a3, src.data(), src.size(), w, h, got.bytes.data(), got.pitch));
            ExpectSameRows(got, want, "RGB5A3", w * 10000 + h);
        }
    });
}

TEST(TexDecodeReference, CmprBlocksAtEdgeSizes) {
    // 8 x 8 tiles of four 8-byte blocks (top-left, top-right, bottom-left,
    // bottom-right) walked in order; blocks past the right and bottom edges are
    // skipped. Each block: both colour words byte-swapped, and in each index byte
    // the four 2-bit fields in reverse order.
    const auto reversed = [](uint8_t v) {
        return static_cast<uint8_t>((v & 3) << 6 | (v >> 2 & 3) << 4 | (v >> 4 & 3) << 2 | (v >> 6 & 3));
    };
    InEveryForm([&] {
        const int sizes[][2] = {{4, 4}, {8, 8}, {12, 20}, {24, 8}, {36, 28}, {256, 256}, {260, 132}};
        for (const auto& size : sizes) {
            const int w = size[0], h = size[1];
            const int blocksWide = (w + 3) / 4, blocksHigh = (h + 3) / 4;
            const int tilesWide = (w + 7) / 8, tilesHigh = (h + 7) / 8;
            const std::vector<uint8_t> src =
                RandomBytes(static_cast<size_t>(tilesWide) * tilesHigh * 32, 900 + static_cast<uint32_t>(w * 7 + h));
            Rows want(blocksWide * 8, blocksHigh), got(blocksWide * 8, blocksHigh);
            const uint8_t* s = src.data();
            for (int ty = 0; ty < tilesHigh; ++ty) {
                for (int tx = 0; tx < tilesWide; ++tx) {
                    for (int i = 0; i < 4; ++i, s += 8) {
                        const int bx = tx * 2 + (i & 1), by = ty * 2 + (i >> 1);
                        if (bx >= blocksWide || by >= blocksHigh) continue;
                        const uint8_t block[8] = {s[1],           s[0],           s[3],           s[2],
                                                  reversed(s[4]), reversed(s[5]), reversed(s[6]), reversed(s[7])};
                        std::memcpy(want.At(bx, by, 8), block, 8);
                    }
                }
            }
            ASSERT_TRUE(vxConvertGvrPixels(kGvrFormatCmpr, src.data(), src.size(), w, h, got.bytes.data(), got.pitch));
            ExpectSameRows(got, want, "CMPR", w * 10000 + h);
        }
    });
}

TEST(TexDecodeReference, I4TilesAtEdgeSizes) {
    // 8 x 8 tiles walked in order, four bytes per tile row, the first texel of
    // each byte in its high nibble; each nibble n becomes n x 17.
    InEveryForm([&] {
        const int sizes[][2] = {{8, 8}, {12, 6}, {16, 24}, {36, 20}, {256, 256}};
        for (const auto& size : sizes) {
            const int w = size[0], h = size[1];
            const int tilesWide = (w + 7) / 8, tilesHigh = (h + 7) / 8;
            const std::vector<uint8_t> src =
                RandomBytes(static_cast<size_t>(tilesWide) * tilesHigh * 32, 1000 + static_cast<uint32_t>(w * 7 + h));
            Rows want(w, h), got(w, h);
            const uint8_t* s = src.data();
            for (int ty = 0; ty < tilesHigh; ++ty) {
                for (int tx = 0; tx < tilesWide; ++tx) {
                    for (int y = ty * 8; y < ty * 8 + 8; ++y) {
                        for (int x = tx * 8; x < tx * 8 + 8; x += 2, ++s) {
                            if (y >= h) continue;
                            if (x < w) *want.At(x, y, 1) = static_cast<uint8_t>((*s >> 4) * 17);
                            if (x + 1 < w) *want.At(x + 1, y, 1) = static_cast<uint8_t>((*s & 15) * 17);
                        }
                    }
                }
            }
            ASSERT_TRUE(vxConvertGvrPixels(kGvrFormatI4, src.data(), src.size(), w, h, got.bytes.data(), got.pitch));
            ExpectSameRows(got, want, "I4", w * 10000 + h);
        }
    });
}

}  // namespace
