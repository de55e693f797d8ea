// The garden's message font over the sample fonts (solid blocks of a colour per
// code, their widths measured by the font from the clear columns right of each
// block): glyph indices, the three-pass layout, the glyph cache and its users,
// and glyph blocks drawn where they were laid out (off-screen frames).
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "port/vx_state.h"
#include "src/kernel/memory.h"
#include "src/pomu/al_font.h"
#include "tests/support/resource_tree.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/sample_garden_text.h"

namespace {

using fixture::GardenFontGlyphArgb;
using fixture::GardenFontGlyphWidth;

void PlaceSampleFonts(const testtree::ResourceTree& tree) {
    tree.WriteData(fixture::kGardenKanjiFontFile, fixture::GardenKanjiFontFile());
    tree.WriteData(fixture::kGardenAsciiFontFile, fixture::GardenAsciiFontFile());
    tree.WriteData(fixture::kGardenAsciiEFontFile, fixture::GardenAsciiEFontFile());
}

void ReleaseFontCompletely() {
    while (AL_MsgFontUsers > 0) AL_MsgFontRelease();
}

std::vector<uint16_t> FontCodes(std::initializer_list<uint16_t> list) {
    std::vector<uint16_t> v(list);
    v.push_back(0);
    return v;
}

std::vector<uint16_t> FontCodes(const std::string& ascii) {
    std::vector<uint16_t> v(ascii.begin(), ascii.end());
    v.push_back(0);
    return v;
}

class GardenFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        PlaceSampleFonts(tree_);
        AL_MsgFontStart();
        AL_MsgFontColors[0] = 0xFFFFFFFFu;
    }
    void TearDown() override {
        ReleaseFontCompletely();
        SweepDeferredFree(1);
    }
    AL_MsgText Layout(const std::vector<uint16_t>& codes, int32_t maxWidth = 1000) {
        AL_MsgText text{};
        EXPECT_EQ(AL_MsgFontLayoutCodes(codes.data(), &text, maxWidth), 1);
        return text;
    }
    testtree::ResourceTree tree_;
};

TEST(GardenFontIndex, KanjiIndexTable) {
    const struct {
        uint16_t code;
        int32_t index;
    } cases[] = {
        {0x8140, 0},     // the first code
        {0x817E, 62},    // the last low byte before the gap
        {0x8180, 63},    // 0x80 - 0x41
        {0x829E, 281},   // 188 + 93: below 282
        {0x829F, 278},   // 188 + 94 = 282, lowered by 4
        {0x8340, 372},   // 376, lowered by 4
        {0x8890, 1391},  // 7 x 188 + 79 = 1,395, lowered by 4
        {0x889F, 458},   // 7 x 188 + 94 = 1,410, lowered by 952
        {0x8080, -1},    // a high byte below 0x81
    };
    for (const auto& c : cases) EXPECT_EQ(AL_MsgKanjiIndex(c.code), c.index) << std::hex << c.code;
}

// Widths come from the glyphs themselves; codes outside the tables or the
// files are blank.
TEST_F(GardenFontTest, GlyphsAndWidths) {
    const uint16_t drawn[] = {'A', 'z', 0xE9, 0x82A0, 0x8141, 0x8363};
    for (uint16_t code : drawn) {
        int32_t width = -1;
        EXPECT_NE(AL_MsgGlyphLookup(code, &width), nullptr) << std::hex << code;
        EXPECT_EQ(width, GardenFontGlyphWidth(code)) << std::hex << code;
    }
    const struct {
        uint16_t code;
        const char* why;
    } blank[] = {{32, "a glyph without a visible pixel"},
                 {0x8A40, "an index inside the table, past the sample file"},
                 {0x9F40, "an index past the table"},
                 {0x7F41, "a high byte below 0x81"},
                 {10, "a control code"}};
    for (const auto& b : blank) {
        SCOPED_TRACE(b.why);
        int32_t width = -1;
        const uint8_t* glyph = AL_MsgGlyphLookup(b.code, &width);
        EXPECT_EQ(width, kAL_BlankGlyphWidth);
        if (b.code != 32) {
            EXPECT_EQ(glyph, nullptr);
        }
    }
}

TEST_F(GardenFontTest, SpacesCountOnce) {
    const int32_t wa = GardenFontGlyphWidth('a');
    for (const char* text : {"a b", "a  b", "a    b"}) {
        SCOPED_TRACE(text);
        AL_MsgText t = Layout(FontCodes(text));
        ASSERT_EQ(t.count, 2);
        EXPECT_EQ(t.glyphs[0].x, 0);
        EXPECT_EQ(t.glyphs[1].x, wa + 2 + 8);
        EXPECT_EQ(t.glyphs[1].y, 0);
        EXPECT_EQ(t.width, wa + 2 + 8 + GardenFontGlyphWidth('b'));
        EXPECT_EQ(t.height, 24);
        AL_MsgFontFreeText(&t);
    }
}

// "ab cd": d reaching the width sends the word "cd" whole to the next line;
// "abcd" has no candidate and breaks before d.
TEST_F(GardenFontTest, WordsMoveWholeAfterTheirSpace) {
    const int32_t wa = GardenFontGlyphWidth('a'), wb = GardenFontGlyphWidth('b');
    const int32_t wc = GardenFontGlyphWidth('c'), wd = GardenFontGlyphWidth('d');
    const int32_t dx = wa + 2 + wb + 2 + 8 + wc + 2;
    {
        AL_MsgText fits = Layout(FontCodes("ab cd"), dx + wd + 1);
        ASSERT_EQ(fits.count, 4);
        EXPECT_EQ(fits.glyphs[3].x, dx);
        EXPECT_EQ(fits.glyphs[3].y, 0);
        AL_MsgFontFreeText(&fits);
    }
    AL_MsgText t = Layout(FontCodes("ab cd"), dx + wd);
    ASSERT_EQ(t.count, 4);
    EXPECT_EQ(t.glyphs[1].y, 0);
    EXPECT_EQ(t.glyphs[2].x, 0);
    EXPECT_EQ(t.glyphs[2].y, 28);
    EXPECT_EQ(t.glyphs[3].x, wc + 2);
    EXPECT_EQ(t.glyphs[3].y, 28);
    EXPECT_EQ(t.width, std::max(wa + 2 + wb, wc + 2 + wd));
    EXPECT_EQ(t.height, 28 + 24);
    AL_MsgFontFreeText(&t);

    const int32_t ex = wa + 2 + wb + 2 + wc + 2;
    AL_MsgText word = Layout(FontCodes("abcd"), ex + wd);
    ASSERT_EQ(word.count, 4);
    EXPECT_EQ(word.glyphs[2].y, 0);
    EXPECT_EQ(word.glyphs[3].x, 0);
    EXPECT_EQ(word.glyphs[3].y, 28);
    AL_MsgFontFreeText(&word);
}

// 0x8141 and 0x8142 never start a line while an earlier glyph of the line can
// take the break; with none, the overflowing glyph breaks itself.
TEST_F(GardenFontTest, NoLineStartsWithAClosingMark) {
    const int32_t w0 = GardenFontGlyphWidth(0x82A0), w1 = GardenFontGlyphWidth(0x82A2);
    for (uint16_t mark : {uint16_t(0x8141), uint16_t(0x8142)}) {
        SCOPED_TRACE(mark);
        const int32_t markX = w0 + 2 + w1 + 2;
        AL_MsgText t = Layout(FontCodes({0x82A0, 0x82A2, mark, 0x82A4}), markX + GardenFontGlyphWidth(mark));
        ASSERT_EQ(t.count, 4);
        EXPECT_EQ(t.glyphs[1].x, 0) << "the glyph before the mark starts the line";
        EXPECT_EQ(t.glyphs[1].y, 28);
        EXPECT_EQ(t.glyphs[2].x, w1 + 2);
        EXPECT_EQ(t.glyphs[2].y, 28);
        AL_MsgFontFreeText(&t);

        AL_MsgText alone = Layout(FontCodes({0x82A0, mark}), w0 + 2 + GardenFontGlyphWidth(mark));
        ASSERT_EQ(alone.count, 2);
        EXPECT_EQ(alone.glyphs[1].x, 0) << "the first glyph is no candidate";
        EXPECT_EQ(alone.glyphs[1].y, 28);
        AL_MsgFontFreeText(&alone);
    }
}

TEST_F(GardenFontTest, LeadingLineBreakAndColours) {
    AL_MsgText t = Layout(FontCodes("\na"));
    ASSERT_EQ(t.count, 1);
    EXPECT_EQ(t.glyphs[0].x, 0);
    EXPECT_EQ(t.glyphs[0].y, 28);
    EXPECT_EQ(t.height, 28 + 24);
    AL_MsgFontFreeText(&t);

    AL_MsgFontColors[0] = 0x11223344u;
    AL_MsgFontColors[3] = 0x55667788u;
    AL_MsgText c = Layout(FontCodes({'a', 0xFF13, 'b', 0xB1, 0xFF05, 0xB6, 'c', 0xFF10, 'd', 7}));
    ASSERT_EQ(c.count, 6) << "colour codes, other 0xFFxx codes and controls are no glyphs";
    const uint32_t expected[] = {0x11223344u, 0x55667788u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x55667788u, 0x11223344u};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c.glyphs[i].color, expected[i]) << i;
    AL_MsgFontFreeText(&c);
}

TEST_F(GardenFontTest, DecodingIsCappedAt769Codes) {
    const std::string text(1000, 'q');
    AL_MsgText t{};
    EXPECT_EQ(AL_MsgFontLayoutText(text.c_str(), 0, &t, 100000), 1);
    EXPECT_EQ(t.count, 769);
    AL_MsgFontFreeText(&t);
}

TEST_F(GardenFontTest, SharedCellKeepsItsGlyph) {
    AL_MsgText first = Layout(FontCodes("a"));
    AL_MsgText second = Layout(FontCodes("a"));
    ASSERT_EQ(first.count, 1);
    const int16_t cell = first.glyphs[0].cell;
    ASSERT_GE(cell, 0);
    EXPECT_EQ(second.glyphs[0].cell, cell);
    EXPECT_EQ(AL_MsgGlyphCache[cell].users, 2);
    EXPECT_EQ(AL_MsgGlyphCache[cell].code, 'a');
    EXPECT_EQ(AL_MsgGlyphCache[cell].width, GardenFontGlyphWidth('a'));
    AL_MsgFontFreeText(&first);
    AL_MsgFontFreeText(&second);
    EXPECT_EQ(first.glyphs, nullptr);
    EXPECT_EQ(AL_MsgGlyphCache[cell].users, 0);
    EXPECT_EQ(AL_MsgGlyphCache[cell].code, 'a');
    AL_MsgText again = Layout(FontCodes("ba"));
    EXPECT_EQ(again.glyphs[1].cell, cell);
    EXPECT_NE(again.glyphs[0].cell, cell);
    AL_MsgFontFreeText(&again);
}

// 256 distinct codes: ASCII 33-255 and 33 hiragana from 0x829F.
std::vector<uint16_t> DistinctCodes(int from, int count) {
    std::vector<uint16_t> all;
    for (int c = 33; c <= 255; ++c) all.push_back(uint16_t(c));
    for (int c = 0x829F; all.size() < 300; ++c) all.push_back(uint16_t(c));
    std::vector<uint16_t> out(all.begin() + from, all.begin() + from + count);
    out.push_back(0);
    return out;
}

// A full cache empties every cell without users at once and takes the first;
// with every cell in use a glyph gets no cell, no width and no users.
TEST_F(GardenFontTest, FullCacheEmptiesUnusedCells) {
    AL_MsgText a = Layout(DistinctCodes(0, 128), 100000);
    AL_MsgText b = Layout(DistinctCodes(128, 128), 100000);
    ASSERT_EQ(a.count, 128);
    ASSERT_EQ(b.count, 128);
    EXPECT_EQ(a.glyphs[0].cell, 0);
    EXPECT_EQ(b.glyphs[127].cell, 255);
    AL_MsgFontFreeText(&a);
    AL_MsgText c = Layout(DistinctCodes(260, 1));
    ASSERT_EQ(c.count, 1);
    EXPECT_EQ(c.glyphs[0].cell, 0);
    EXPECT_EQ(AL_MsgGlyphCache[0].code, DistinctCodes(260, 1)[0]);
    for (int cell = 1; cell < 128; ++cell) EXPECT_EQ(AL_MsgGlyphCache[cell].code, 0) << cell;
    for (int cell = 128; cell < 256; ++cell) EXPECT_EQ(AL_MsgGlyphCache[cell].users, 1) << cell;

    AL_MsgText rest = Layout(DistinctCodes(0, 127), 100000);
    EXPECT_EQ(rest.glyphs[126].cell, 127);
    const uint16_t extra = DistinctCodes(270, 1)[0];
    AL_MsgText none = Layout(FontCodes({'x', extra}));
    ASSERT_EQ(none.count, 2);
    EXPECT_GE(none.glyphs[0].cell, 0) << "'x' is cached already";
    EXPECT_EQ(none.glyphs[1].cell, -1);
    EXPECT_EQ(none.glyphs[1].x, GardenFontGlyphWidth('x') + 2);
    EXPECT_EQ(none.width, GardenFontGlyphWidth('x') + 2) << "the glyph without a cell is 0 wide";
    int32_t users = 0;
    for (const AL_MsgGlyphCell& cell : AL_MsgGlyphCache) users += cell.users;
    EXPECT_EQ(users, 128 + 1 + 127 + 1);
    AL_MsgFontFreeText(&none);
    AL_MsgFontFreeText(&rest);
    AL_MsgFontFreeText(&c);
    AL_MsgFontFreeText(&b);
    users = 0;
    for (const AL_MsgGlyphCell& cell : AL_MsgGlyphCache) users += cell.users;
    EXPECT_EQ(users, 0);
}

TEST(GardenFontUsers, LastUserFreesTheFont) {
    InstallAllocatorTable();
    testtree::ResourceTree tree;
    PlaceSampleFonts(tree);
    AL_MsgFontStart();
    AL_MsgFontStart();
    EXPECT_NE(AL_MsgFontFiles[0].data, nullptr);
    EXPECT_NE(AL_MsgFontFiles[1].data, nullptr);
    EXPECT_NE(AL_MsgFontFiles[2].data, nullptr);
    EXPECT_EQ(vxScratchImage, AL_MsgFontImage);
    EXPECT_NE(vxScratchTexture, nullptr);
    AL_MsgFontRelease();
    EXPECT_NE(AL_MsgFontFiles[0].data, nullptr);
    AL_MsgFontRelease();
    EXPECT_EQ(AL_MsgFontUsers, 0);
    EXPECT_EQ(AL_MsgFontFiles[0].data, nullptr);
    EXPECT_EQ(AL_MsgFontFiles[2].data, nullptr);
    EXPECT_EQ(AL_MsgFontTexture, nullptr);
    EXPECT_EQ(vxScratchTexture, nullptr);
    EXPECT_EQ(vxScratchImage, nullptr);
    AL_MsgFontRelease();
    EXPECT_EQ(AL_MsgFontUsers, 0);
    SweepDeferredFree(1);
}

// A whole kanji font (3,423 glyphs, about 7.9 MB) is larger than the file
// layer's 2 MB load area; its last glyph is still found.
TEST(GardenFontUsers, WholeSizeKanjiFontLoads) {
    InstallAllocatorTable();
    testtree::ResourceTree tree;
    PlaceSampleFonts(tree);
    std::vector<uint8_t> kanji = fixture::GardenKanjiFontFile();
    kanji.resize(size_t(kAL_KanjiGlyphCount) * kAL_GlyphBytes, 0);
    // Glyph 3,422 (Shift-JIS 0x9872: 23 x 188 + 50 = 4,374, lowered by 952):
    // one visible column at x = 4.
    uint8_t* last = kanji.data() + size_t(3422) * kAL_GlyphBytes;
    last[(10 * 24 + 4) * 4 + 3] = 0xFF;
    tree.WriteData(fixture::kGardenKanjiFontFile, kanji);
    AL_MsgFontStart();
    ASSERT_NE(AL_MsgFontFiles[0].data, nullptr);
    int32_t width = 0;
    EXPECT_EQ(AL_MsgGlyphLookup(0x9872, &width), last - kanji.data() + AL_MsgFontFiles[0].data);
    EXPECT_EQ(width, 5);
    EXPECT_NE(AL_MsgGlyphLookup(0x889F, &width), nullptr);
    EXPECT_EQ(width, GardenFontGlyphWidth(0x889F));
    ReleaseFontCompletely();
    SweepDeferredFree(1);
}

// Without font files every glyph is blank: 8 wide.
TEST(GardenFontUsers, MissingFontsDrawBlank) {
    InstallAllocatorTable();
    testtree::ResourceTree tree;
    AL_MsgFontStart();
    AL_MsgText t{};
    const std::vector<uint16_t> codes = FontCodes({'a', 0x82A0, 'b'});
    EXPECT_EQ(AL_MsgFontLayoutCodes(codes.data(), &t, 1000), 1);
    ASSERT_EQ(t.count, 3);
    EXPECT_EQ(t.glyphs[1].x, 10);
    EXPECT_EQ(t.glyphs[2].x, 20);
    AL_MsgFontFreeText(&t);
    ReleaseFontCompletely();
    SweepDeferredFree(1);
}

// ---------------------------------------------------------------- drawing

class GardenFontDraw : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        // The scene enters a game folder of its own: the tree comes after it.
        tree_.emplace();
        InstallAllocatorTable();
        PlaceSampleFonts(*tree_);
        AL_MsgFontStart();
        AL_MsgFontColors[0] = 0xFFFFFFFFu;
    }
    void TearDown() override {
        ReleaseFontCompletely();
        SweepDeferredFree(1);
        tree_.reset();
        ScreenScene::TearDown();
    }
    AL_MsgText Layout256(int from) {
        const std::vector<uint16_t> codes = DistinctCodes(from, 128);
        AL_MsgText t{};
        EXPECT_EQ(AL_MsgFontLayoutCodes(codes.data(), &t, 100000), 1);
        return t;
    }
    uint32_t Rgb(const std::vector<uint8_t>& frame, float x, float y) {
        return Pixel(frame, int(x), int(y)) | 0xFF000000u;
    }
    std::optional<testtree::ResourceTree> tree_;
};

// Each glyph's block lies where it was laid out, in its own colour; the
// spacing after it stays clear.
TEST_F(GardenFontDraw, GlyphBlocksWhereLaidOut) {
    const std::vector<uint16_t> codes = FontCodes({'K', 'o', ' ', 0x82A0, 10, 'v', 0xE9});
    AL_MsgText t{};
    ASSERT_EQ(AL_MsgFontLayoutCodes(codes.data(), &t, 400), 1);
    ASSERT_EQ(t.count, 5);
    const uint16_t glyphCodes[] = {'K', 'o', 0x82A0, 'v', 0xE9};
    ClearFrame();
    AL_MsgFontDrawText(&t, 100.0f, 120.0f, -1.0f);
    const auto frame = Frame();
    int32_t x = 0;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const uint16_t code = glyphCodes[i];
        const int32_t w = GardenFontGlyphWidth(code);
        if (i == 2) x += 8;
        if (i == 3) x = 0;
        const int32_t y = i >= 3 ? 28 : 0;
        EXPECT_EQ(t.glyphs[i].x, x);
        EXPECT_EQ(t.glyphs[i].y, y);
        const float left = 100.0f + float(x), top = 120.0f + float(y);
        EXPECT_TRUE(screentest::NearColor(Rgb(frame, left + w / 2.0f, top + 12), GardenFontGlyphArgb(code), 6))
            << std::hex << Rgb(frame, left + w / 2.0f, top + 12);
        EXPECT_TRUE(screentest::NearColor(Rgb(frame, left + 1, top + 2), GardenFontGlyphArgb(code), 6));
        EXPECT_TRUE(screentest::NearColor(Rgb(frame, left + w - 2, top + 21), GardenFontGlyphArgb(code), 6));
        EXPECT_TRUE(screentest::NearColor(Rgb(frame, left + w + 1, top + 12), 0xFF000000u)) << "the gap after it";
        x += w + 2;
    }
    EXPECT_TRUE(screentest::NearColor(Rgb(frame, 100.0f + t.width + 4, 130.0f), 0xFF000000u));
    EXPECT_TRUE(screentest::NearColor(Rgb(frame, 110.0f, 120.0f + 25.5f), 0xFF000000u)) << "the line gap";
    AL_MsgFontFreeText(&t);
}

// The colour tints the glyph (RGBA); the scaled draw doubles every block.
TEST_F(GardenFontDraw, TintAndScale) {
    AL_MsgFontColors[0] = 0xFF0000FFu;  // opaque red
    const std::vector<uint16_t> codes = FontCodes("Mw");
    AL_MsgText t{};
    ASSERT_EQ(AL_MsgFontLayoutCodes(codes.data(), &t, 400), 1);
    ClearFrame();
    AL_MsgFontDrawTextEx(&t, 200.0f, 100.0f, -1.0f, 2.0f);
    const auto frame = Frame();
    const int32_t wm = GardenFontGlyphWidth('M'), ww = GardenFontGlyphWidth('w');
    const uint32_t red = GardenFontGlyphArgb('M') & 0xFFFF0000u;
    EXPECT_TRUE(screentest::NearColor(Rgb(frame, 200.0f + wm, 100.0f + 24.0f), red, 6))
        << std::hex << Rgb(frame, 200.0f + wm, 124.0f);
    EXPECT_TRUE(screentest::NearColor(Rgb(frame, 200.0f + 2 * wm - 2, 100.0f + 46.0f), red, 6));
    const float wx = 200.0f + 2.0f * float(wm + 2);
    EXPECT_TRUE(screentest::NearColor(Rgb(frame, wx + ww, 124.0f), GardenFontGlyphArgb('w') & 0xFFFF0000u, 6));
    EXPECT_TRUE(screentest::NearColor(Rgb(frame, 200.0f + 2 * wm + 1.5f, 124.0f), 0xFF000000u)) << "the gap, doubled";
    EXPECT_TRUE(screentest::NearColor(Rgb(frame, 210.0f, 100.0f + 50.0f), 0xFF000000u));
    AL_MsgFontFreeText(&t);
}

// Scrolled and clipped to a band: the first line's glyph loses its top, the
// second line's its bottom; glyphs past the count are not drawn.
TEST_F(GardenFontDraw, PartScrollsAndClips) {
    const std::vector<uint16_t> codes = FontCodes({'H', 10, 'J', 'L'});
    AL_MsgText t{};
    ASSERT_EQ(AL_MsgFontLayoutCodes(codes.data(), &t, 400), 1);
    ASSERT_EQ(t.count, 3);
    ClearFrame();
    // Band 0..36 below y = 200, scrolled by 10: line 0 spans -10..14 (shown
    // 0..14), line 1 spans 18..42 (shown 18..36).
    AL_MsgFontDrawTextPart(2, &t, 50.0f, 200.0f, -1.0f, 36.0f, 10.0f, 1.0f, 1.0f);
    const auto frame = Frame();
    const float hx = 50.0f + GardenFontGlyphWidth('H') / 2.0f, jx = 50.0f + GardenFontGlyphWidth('J') / 2.0f;
    EXPECT_TRUE(screentest::NearColor(Rgb(frame, hx, 198.0f), 0xFF000000u)) << "above the band";
    EXPECT_TRUE(screentest::NearColor(Rgb(frame, hx, 201.0f), GardenFontGlyphArgb('H'), 6));
    EXPECT_TRUE(screentest::NearColor(Rgb(frame, hx, 212.0f), GardenFontGlyphArgb('H'), 6));
    EXPECT_TRUE(screentest::NearColor(Rgb(frame, hx, 216.0f), 0xFF000000u)) << "the line gap, scrolled";
    EXPECT_TRUE(screentest::NearColor(Rgb(frame, jx, 219.0f), GardenFontGlyphArgb('J'), 6));
    EXPECT_TRUE(screentest::NearColor(Rgb(frame, jx, 235.0f), GardenFontGlyphArgb('J'), 6));
    EXPECT_TRUE(screentest::NearColor(Rgb(frame, jx, 238.0f), 0xFF000000u)) << "below the band";
    const float lx = 50.0f + GardenFontGlyphWidth('J') + 2 + GardenFontGlyphWidth('L') / 2.0f;
    EXPECT_TRUE(screentest::NearColor(Rgb(frame, lx, 225.0f), 0xFF000000u)) << "glyph 2 is past the count";
    AL_MsgFontFreeText(&t);
}

// A glyph that found no cell draws nothing.
TEST_F(GardenFontDraw, GlyphWithoutCellDrawsNothing) {
    AL_MsgText a = Layout256(0);
    AL_MsgText b = Layout256(128);
    const std::vector<uint16_t> codes = FontCodes({0x82F0});
    AL_MsgText t{};
    ASSERT_EQ(AL_MsgFontLayoutCodes(codes.data(), &t, 400), 1);
    ASSERT_EQ(t.count, 1);
    EXPECT_EQ(t.glyphs[0].cell, -1);
    ClearFrame();
    AL_MsgFontDrawText(&t, 300.0f, 300.0f, -1.0f);
    AL_MsgFontDrawTextPart(-1, &t, 300.0f, 300.0f, -1.0f, 100.0f, 0.0f, 1.0f, 1.0f);
    const auto frame = Frame();
    for (int y = 296; y < 330; y += 3)
        for (int x = 290; x < 340; x += 3) ASSERT_EQ(Pixel(frame, x, y) & 0xFFFFFFu, 0u) << x << "," << y;
    AL_MsgFontFreeText(&t);
    AL_MsgFontFreeText(&a);
    AL_MsgFontFreeText(&b);
}

}  // namespace
