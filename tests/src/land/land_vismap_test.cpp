// Land visibility maps: 1-, 4- and 8-bit images, PRS-compressed or raw, mapped
// to the caller's masks; edges, unsupported depths and malformed images.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "support/resource_tree.h"
#include "tools/fixture/land_writer.h"
#include "tools/fixture/prs_compress.h"

namespace {

constexpr uint32_t kDefault = 0xD0D0D0D0u;
const VxVector kCell = {10, 1, 20};
const VxVector kOrigin = {100, 0, 200};

// Centre of the map cell at column c, row r (u = (x - ox) / cx, v = (z - oz) / -cz).
float CellX(int c) { return kOrigin.x + (float(c) + 0.5f) * kCell.x; }
float CellZ(int r) { return kOrigin.z - (float(r) + 0.5f) * kCell.z; }

class LandVisMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        LandFreeVisibilityMap();
        held_ = GameBlocksHeld();
    }
    void TearDown() override {
        LandFreeVisibilityMap();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), held_) << "the loader leaves no block behind";
    }
    void WriteRaw(const std::string& name, const std::vector<uint8_t>& bytes) { tree_.WriteData(name, bytes); }
    void WritePrs(const std::string& name, const std::vector<uint8_t>& bytes) {
        tree_.WriteData(name, PrsCompress(bytes));
    }

    testtree::ResourceTree tree_;
    size_t held_ = 0;
};

// A palette of n distinct colours and a caller's table naming the first `rows`
// of them (mask 1 << i), in reverse order so that the search has to look.
std::vector<uint32_t> Palette(int n) {
    std::vector<uint32_t> p;
    for (int i = 0; i < n; ++i) p.push_back(uint32_t(i) << 16 | uint32_t(255 - i) << 8 | (uint32_t(i) ^ 0x5Au));
    return p;
}
std::vector<LandVisibilityColour> TableFor(const std::vector<uint32_t>& palette, int rows) {
    std::vector<LandVisibilityColour> t;
    for (int i = rows - 1; i >= 0; --i) t.push_back({palette[size_t(i)] | 0xAB000000u, 1u << (i % 32)});
    return t;
}

struct DepthCase {
    int bits, width, height, colours, rows;
};

TEST_F(LandVisMapTest, DepthsRawAndCompressedMapSamplePointsToTheCallersMasks) {
    const DepthCase cases[] = {
        {1, 32, 3, 2, 2}, {1, 64, 2, 2, 1}, {4, 8, 3, 16, 10}, {4, 16, 2, 16, 16}, {8, 4, 3, 256, 20},
        {8, 12, 5, 7, 7}, {1, 10, 2, 2, 2}, {4, 5, 3, 16, 16}, {8, 3, 4, 9, 9},  // odd widths: rows padded to four
                                                                                 // bytes
    };
    for (const DepthCase& c : cases) {
        for (bool compressed : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << c.bits << " bits " << c.width << "x" << c.height << (compressed ? " prs" : " raw"));
            fixture::VisibilityBmpSpec s;
            s.bits = c.bits;
            s.width = c.width;
            s.height = c.height;
            s.palette = Palette(c.colours);
            for (int r = 0; r < c.height; ++r)
                for (int col = 0; col < c.width; ++col) s.pixels.push_back(uint8_t((r * 7 + col * 3) % c.colours));
            const std::vector<uint8_t> file = fixture::WriteVisibilityBmp(s);
            const std::string stem = compressed ? "vis\\stg90c" : "vis\\stg90r";
            if (compressed) WritePrs("vis/stg90c.prs", file);
            else WriteRaw("vis/stg90r.bmp", file);
            const std::vector<LandVisibilityColour> table = TableFor(s.palette, c.rows);
            ASSERT_EQ(
                LandLoadVisibilityMap((stem + ".bmp").c_str(), table.data(), int32_t(table.size()), &kCell, &kOrigin),
                1);
            EXPECT_TRUE(LandVisibilityMapLoaded());
            for (int r = 0; r < c.height; ++r) {
                for (int col = 0; col < c.width; ++col) {
                    const int v = (r * 7 + col * 3) % c.colours;
                    const uint32_t expected = v < c.rows ? (1u << (v % 32)) : kDefault;
                    ASSERT_EQ(LandVisibilityAt(kDefault, CellX(col), CellZ(r)), expected)
                        << "row " << r << " col " << col;
                }
            }
            // On or beyond the far edges and before the origin: the default.
            const float farX = kOrigin.x + float(c.width) * kCell.x, farZ = kOrigin.z - float(c.height) * kCell.z;
            EXPECT_EQ(LandVisibilityAt(kDefault, farX, CellZ(0)), kDefault);
            EXPECT_EQ(LandVisibilityAt(kDefault, CellX(0), farZ), kDefault);
            EXPECT_EQ(LandVisibilityAt(kDefault, kOrigin.x - 0.01f, CellZ(0)), kDefault);
            EXPECT_EQ(LandVisibilityAt(kDefault, CellX(0), kOrigin.z + 0.01f), kDefault);
            LandFreeVisibilityMap();
            tree_.Remove("resource/gd_PC/vis/stg90r.bmp");
            tree_.Remove("resource/gd_PC/vis/stg90c.prs");
        }
    }
}

TEST_F(LandVisMapTest, FourBitColumnZeroReadsTheHighNibble) {
    fixture::VisibilityBmpSpec s;
    s.bits = 4;
    s.width = 8;
    s.height = 1;
    s.palette = Palette(16);
    s.pixels = {3, 12, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> file = fixture::WriteVisibilityBmp(s);
    const size_t pixelAt = 14 + 40 + 16 * 4;
    ASSERT_EQ(file[pixelAt], 0x3C) << "the writer packs column 0 into the high nibble";
    WriteRaw("nib.bmp", file);
    const auto table = TableFor(s.palette, 16);
    ASSERT_EQ(LandLoadVisibilityMap("nib.bmp", table.data(), 16, &kCell, &kOrigin), 1);
    EXPECT_EQ(LandVisibilityAt(kDefault, CellX(0), CellZ(0)), 1u << 3);
    EXPECT_EQ(LandVisibilityAt(kDefault, CellX(1), CellZ(0)), 1u << 12);
}

TEST_F(LandVisMapTest, NoMapMeansEveryGroup) {
    EXPECT_FALSE(LandVisibilityMapLoaded());
    EXPECT_EQ(LandVisibilityAt(kDefault, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(LandLoadVisibilityMap("missing.bmp", nullptr, 0, &kCell, &kOrigin), 0);
    EXPECT_EQ(LandVisibilityAt(kDefault, 0, 0), 0xFFFFFFFFu);
}

TEST_F(LandVisMapTest, TwentyFourBitImageIsRefusedAndLeavesNoMap) {
    fixture::VisibilityBmpSpec good;
    good.bits = 8;
    good.width = 4;
    good.height = 1;
    good.palette = Palette(2);
    good.pixels = {1, 1, 1, 1};
    WriteRaw("good.bmp", fixture::WriteVisibilityBmp(good));
    const auto table = TableFor(good.palette, 2);
    ASSERT_EQ(LandLoadVisibilityMap("good.bmp", table.data(), 2, &kCell, &kOrigin), 1);

    fixture::VisibilityBmpSpec deep = good;
    deep.bitsField = 24;
    WriteRaw("deep.bmp", fixture::WriteVisibilityBmp(deep));
    EXPECT_EQ(LandLoadVisibilityMap("deep.bmp", table.data(), 2, &kCell, &kOrigin), 0);
    EXPECT_FALSE(LandVisibilityMapLoaded());
    EXPECT_EQ(LandVisibilityAt(kDefault, CellX(0), CellZ(0)), 0xFFFFFFFFu);
}

// RLE8 and RLE4 maps are expanded: every cell reads as in the plain image,
// also when the encoded data is as long as the plain rows would be (so that it
// could pass for them). The pixels come from a formula, not from the loader.
TEST_F(LandVisMapTest, RunLengthMapsLoadWithEveryCellRight) {
    struct Case {
        const char* what;
        int bits;
        uint32_t compression;
        bool padToRaw;
    };
    const Case cases[] = {
        {"RLE8", 8, 1, false},
        {"RLE8 as long as raw rows", 8, 1, true},
        {"RLE4", 4, 2, false},
        {"RLE4 as long as raw rows", 4, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::VisibilityBmpSpec spec;
        spec.bits = c.bits;
        spec.width = 13;
        spec.height = 6;
        spec.palette = Palette(c.bits == 8 ? 20 : 16);
        spec.compression = c.compression;
        spec.padRleToRawSize = c.padToRaw;
        const int colours = int(spec.palette.size());
        // Runs of different lengths, a row of one value and single pixels.
        for (int r = 0; r < spec.height; ++r)
            for (int col = 0; col < spec.width; ++col)
                spec.pixels.push_back(uint8_t(r == 2 ? 5 : (col / (r + 1) + 3 * r) % colours));
        WriteRaw("rle.bmp", fixture::WriteVisibilityBmp(spec));
        const auto table = TableFor(spec.palette, colours);
        ASSERT_EQ(LandLoadVisibilityMap("rle.bmp", table.data(), colours, &kCell, &kOrigin), 1);
        for (int r = 0; r < spec.height; ++r)
            for (int col = 0; col < spec.width; ++col) {
                const int value = spec.pixels[size_t(r * spec.width + col)];
                EXPECT_EQ(LandVisibilityAt(kDefault, CellX(col), CellZ(r)), 1u << (value % 32))
                    << "cell " << col << "," << r;
            }
        LandFreeVisibilityMap();
    }
}

// A compressed map that cannot be expanded, or a compression the loader does
// not know, is refused: its bytes are never read as plain rows.
TEST_F(LandVisMapTest, CompressedMapsThatCannotBeExpandedAreRefused) {
    fixture::VisibilityBmpSpec base;
    base.bits = 8;
    base.width = 8;
    base.height = 4;
    base.palette = Palette(4);
    for (int i = 0; i < 32; ++i) base.pixels.push_back(uint8_t(i % 4));
    // The plain rows of an 8 x 4 map replaced by a stream whose run of 12
    // pixels crosses the end of its row of 8.
    auto crossingRun = [](std::vector<uint8_t>& file) {
        const uint8_t stream[] = {12, 1, 0, 0, 0, 1};
        std::fill(file.end() - 32, file.end(), 0);
        std::copy(std::begin(stream), std::end(stream), file.end() - 32);
        file[30] = 1;
    };
    auto dropEndCode = [](std::vector<uint8_t>& file) { file.resize(file.size() - 2); };
    struct Case {
        const char* what;
        int bits;
        uint32_t compression;
        bool padToRaw;  // long enough to pass for plain rows
        size_t cut;
        void (*edit)(std::vector<uint8_t>&);
    };
    const Case cases[] = {
        {"RLE8 without its end code", 8, 1, false, 0, dropEndCode},
        {"RLE8 cut inside its runs", 8, 1, true, 5, nullptr},
        {"RLE8 on a 4-bit map", 4, 1, true, 0, nullptr},
        {"RLE4 on an 8-bit map", 8, 2, true, 0, nullptr},
        {"bit fields", 8, 3, false, 0, nullptr},
        {"an unknown compression", 8, 9, false, 0, nullptr},
        {"RLE8 whose run crosses the row's end", 8, 0, false, 0, crossingRun},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::VisibilityBmpSpec spec = base;
        spec.bits = c.bits;
        spec.compression = c.compression;
        spec.padRleToRawSize = c.padToRaw;
        spec.cutRleBy = c.cut;
        std::vector<uint8_t> file = fixture::WriteVisibilityBmp(spec);
        if (c.edit != nullptr) c.edit(file);
        WriteRaw("bad.bmp", file);
        const auto table = TableFor(base.palette, 4);
        EXPECT_EQ(LandLoadVisibilityMap("bad.bmp", table.data(), 4, &kCell, &kOrigin), 0);
        EXPECT_FALSE(LandVisibilityMapLoaded());
    }
}

TEST_F(LandVisMapTest, MalformedImagesAreRefused) {
    struct Case {
        const char* what;
        fixture::VisibilityBmpSpec spec;
    };
    fixture::VisibilityBmpSpec base;
    base.bits = 8;
    base.width = 8;
    base.height = 4;
    base.palette = Palette(4);
    base.pixels.assign(32, 2);
    std::vector<Case> cases;
    {
        Case c{"pixel data cut short", base};
        c.spec.truncateTo = 14 + 40 + 16 + 31;
        cases.push_back(c);
    }
    {
        Case c{"header only", base};
        c.spec.truncateTo = 30;
        cases.push_back(c);
    }
    {
        Case c{"pixel offset past the end", base};
        c.spec.pixelOffsetDelta = 0x10000;
        cases.push_back(c);
    }
    {
        Case c{"pixel offset leaves too few rows", base};
        c.spec.pixelOffsetDelta = 1;
        cases.push_back(c);
    }
    {
        Case c{"header size past the end", base};
        c.spec.infoHeaderSize = 4000;
        c.spec.truncateTo = 200;
        cases.push_back(c);
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteRaw("bad.bmp", fixture::WriteVisibilityBmp(c.spec));
        const auto table = TableFor(base.palette, 4);
        EXPECT_EQ(LandLoadVisibilityMap("bad.bmp", table.data(), 4, &kCell, &kOrigin), 0);
        EXPECT_FALSE(LandVisibilityMapLoaded());
    }
    // Negative width or height, and one-byte odd-width rows without their padding.
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        fixture::VisibilityBmpSpec s = base;
        std::vector<uint8_t> file;
        if (variant == 2) {
            s.bits = 1;
            s.width = 10;
            s.height = 3;
            s.palette = Palette(2);
            s.pixels.assign(30, 1);
            s.padRows = false;  // 2 bytes a row instead of 4: too short for three padded rows
            file = fixture::WriteVisibilityBmp(s);
        } else {
            file = fixture::WriteVisibilityBmp(s);
            const size_t at = variant == 0 ? 18 : 22;
            file[at] = 0xF8;
            file[at + 1] = file[at + 2] = file[at + 3] = 0xFF;
        }
        WriteRaw("neg.bmp", file);
        const auto table = TableFor(s.palette, int(s.palette.size()));
        EXPECT_EQ(LandLoadVisibilityMap("neg.bmp", table.data(), int32_t(table.size()), &kCell, &kOrigin), 0);
        EXPECT_FALSE(LandVisibilityMapLoaded());
    }
}

TEST_F(LandVisMapTest, PaletteAndPixelValuesOutsideTheCallersTableGetTheDefault) {
    struct Case {
        const char* what;
        int paletteColours;
        uint32_t declared;
        int tableRows;
        uint8_t pixel;
        bool matched;
    };
    const Case cases[] = {
        {"256-colour palette, two-row table: a matched colour", 256, 0, 2, 1, true},
        {"256-colour palette, two-row table: an unmatched colour", 256, 0, 2, 200, false},
        {"declared count beyond the depth is held to 256", 256, 1000, 256, 255, true},
        {"pixel beyond a four-colour palette", 4, 4, 4, 200, false},
        {"pixel within a four-colour palette", 4, 4, 4, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::VisibilityBmpSpec s;
        s.bits = 8;
        s.width = 4;
        s.height = 2;
        s.palette = Palette(c.paletteColours);
        s.declaredColours = c.declared;
        s.pixels.assign(8, c.pixel);
        WriteRaw("pal.bmp", fixture::WriteVisibilityBmp(s));
        // The table is exactly as long as the caller says: any read past it is
        // caught by the address checks of the sanitizer build.
        std::vector<LandVisibilityColour> table = TableFor(s.palette, c.tableRows);
        std::vector<LandVisibilityColour> exact(table.begin(), table.end());
        ASSERT_EQ(LandLoadVisibilityMap("pal.bmp", exact.data(), int32_t(exact.size()), &kCell, &kOrigin), 1);
        EXPECT_EQ(LandVisibilityAt(kDefault, CellX(2), CellZ(1)), c.matched ? (1u << (c.pixel % 32)) : kDefault);
    }
}

TEST_F(LandVisMapTest, PaletteFollowsALongerInfoHeader) {
    fixture::VisibilityBmpSpec s;
    s.bits = 4;
    s.width = 8;
    s.height = 1;
    s.palette = Palette(16);
    s.infoHeaderSize = 124;
    s.pixels = {5, 6, 7, 8, 9, 10, 11, 12};
    WriteRaw("v5.bmp", fixture::WriteVisibilityBmp(s));
    const auto table = TableFor(s.palette, 16);
    ASSERT_EQ(LandLoadVisibilityMap("v5.bmp", table.data(), 16, &kCell, &kOrigin), 1);
    for (int c = 0; c < 8; ++c) EXPECT_EQ(LandVisibilityAt(kDefault, CellX(c), CellZ(0)), 1u << (5 + c));
}

TEST_F(LandVisMapTest, OnlyTheLastExtensionIsReplaced) {
    fixture::VisibilityBmpSpec s;
    s.bits = 8;
    s.width = 4;
    s.height = 1;
    s.palette = Palette(3);
    s.pixels = {2, 2, 2, 2};
    const std::vector<uint8_t> file = fixture::WriteVisibilityBmp(s);
    WritePrs("maps.v1/stage.vis.prs", file);
    WritePrs("maps.v1/plain.prs", file);
    const auto table = TableFor(s.palette, 3);
    for (const char* name : {"maps.v1\\stage.vis.bmp", "maps.v1\\plain"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(LandLoadVisibilityMap(name, table.data(), 3, &kCell, &kOrigin), 1);
        EXPECT_EQ(LandVisibilityAt(kDefault, CellX(3), CellZ(0)), 1u << 2);
    }
}

// An 8-bit map of 2,048 x 1,100 holds 2,252,800 bytes of pixels, more than the
// 2 MiB read area: the compressed copy would expand past it and the raw file
// does not fit, so either way the map is refused and nothing is written past
// the area. One of 2,048 x 1,000 (2,049,078 bytes in all) still fits.
TEST_F(LandVisMapTest, ImagesLargerThanTheReadAreaAreRefused) {
    struct Case {
        int height;
        bool loads;
    };
    for (const Case& c : {Case{1000, true}, Case{1100, false}}) {
        fixture::VisibilityBmpSpec s;
        s.bits = 8;
        s.width = 2048;
        s.height = c.height;
        s.palette = Palette(4);
        s.pixels.assign(size_t(s.width) * size_t(s.height), 1);
        s.pixels.back() = 2;
        const std::vector<uint8_t> file = fixture::WriteVisibilityBmp(s);
        ASSERT_EQ(file.size() > size_t(2) * 1024 * 1024, !c.loads);
        const auto table = TableFor(s.palette, 4);
        for (bool compressed : {true, false}) {
            SCOPED_TRACE(testing::Message() << "height " << c.height << (compressed ? " prs" : " raw"));
            if (compressed) WritePrs("huge.prs", file);
            else WriteRaw("huge.bmp", file);
            EXPECT_EQ(LandLoadVisibilityMap("huge.bmp", table.data(), 4, &kCell, &kOrigin), c.loads ? 1 : 0);
            EXPECT_EQ(LandVisibilityMapLoaded(), c.loads);
            if (c.loads) {
                EXPECT_EQ(LandVisibilityAt(kDefault, CellX(2047), CellZ(c.height - 1)), 1u << 2);
            }
            LandFreeVisibilityMap();
            tree_.Remove(compressed ? "resource/gd_PC/huge.prs" : "resource/gd_PC/huge.bmp");
        }
    }
}

TEST_F(LandVisMapTest, BrokenCompressedCopyFallsBackToTheRawFile) {
    fixture::VisibilityBmpSpec s;
    s.bits = 8;
    s.width = 4;
    s.height = 1;
    s.palette = Palette(3);
    s.pixels = {0, 1, 2, 1};
    const std::vector<uint8_t> file = fixture::WriteVisibilityBmp(s);
    std::vector<uint8_t> prs = PrsCompress(file);
    prs.resize(prs.size() / 2);
    WriteRaw("fall.prs", prs);
    WriteRaw("fall.bmp", file);
    const auto table = TableFor(s.palette, 3);
    ASSERT_EQ(LandLoadVisibilityMap("fall.bmp", table.data(), 3, &kCell, &kOrigin), 1);
    EXPECT_EQ(LandVisibilityAt(kDefault, CellX(2), CellZ(0)), 1u << 2);
}

}  // namespace
