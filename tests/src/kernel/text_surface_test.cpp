// Text surfaces: decoding of the game's encodings and escapes, measuring,
// power-of-two textures, font slots, and the box, backing and text drawn
// off-screen in that order.
#include "src/kernel/text_surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "tests/support/screen_scene.h"

namespace {

std::vector<uint32_t> Decoded(const char* text, int32_t language) {
    uint32_t out[64];
    const int32_t n = DecodeMessageText(text, language, out, 64);
    return std::vector<uint32_t>(out, out + n);
}

bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Texts of three languages: the code points they stand for (from the encodings'
// tables), and that each renders inside its measured box.
TEST(TextSurface, LanguagesDecodeAndRenderInsideTheMeasuredBox) {
    struct Case {
        const char* text;
        int32_t language;
        std::vector<uint32_t> codePoints;
    } const cases[] = {
        {"Hello, World", 1, {'H', 'e', 'l', 'l', 'o', ',', ' ', 'W', 'o', 'r', 'l', 'd'}},
        // "Élève" in code page 1252.
        {"\xC9l\xE8ve", 2, {0xC9, 'l', 0xE8, 'v', 'e'}},
        // "こんにちは" in Shift-JIS.
        {"\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD", 0, {0x3053, 0x3093, 0x306B, 0x3061, 0x306F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Decoded(c.text, c.language), c.codePoints);
        TextSurface* s = CreateTextSurface(c.text, c.language, -1, -1);
        ASSERT_NE(s, nullptr);
        uint16_t w = 0, h = 0;
        MeasureText(c.text, s, c.language, &w, &h);
        EXPECT_GT(w, 0);
        EXPECT_GT(h, 0);
        EXPECT_TRUE(IsPowerOfTwo(s->textureWidth));
        EXPECT_TRUE(IsPowerOfTwo(s->textureHeight));
        EXPECT_GE(s->textureWidth, w);
        EXPECT_GE(s->textureHeight, h);
        EXPECT_FLOAT_EQ(s->scaleX, 0.7f);
        int inside = 0, outside = 0;
        for (int y = 0; y < s->textureHeight; ++y)
            for (int x = 0; x < s->textureWidth; ++x)
                if ((s->pixels[y * s->textureWidth + x] >> 24) != 0) (x < w && y < h ? inside : outside)++;
        EXPECT_GT(inside, 0) << "no glyph drawn";
        EXPECT_EQ(outside, 0);
        FreeTextSurface(s);
    }
}

TEST(TextSurface, SpacingAndLinesGrowTheMeasure) {
    uint16_t w1 = 0, h1 = 0, w2 = 0, h2 = 0, w3 = 0, h3 = 0;
    MeasureText("ABCD", nullptr, 1, &w1, &h1);
    TextSurface* spaced = CreateTextSurface("ABCD", 1, 3, 5);
    ASSERT_NE(spaced, nullptr);
    MeasureText("ABCD", spaced, 1, &w2, &h2);
    EXPECT_EQ(w2, w1 + 3 * 3);  // three gaps between four glyphs
    EXPECT_EQ(h2, h1);
    MeasureText("ABCD\nABCD", spaced, 1, &w3, &h3);
    EXPECT_EQ(w3, w2);
    EXPECT_EQ(h3, 2 * h1 + 5);
    FreeTextSurface(spaced);
}

// Texts stop at their NUL; a Shift-JIS lead byte just before it is dropped;
// escapes and control bytes are not drawn and never read past the end.
TEST(TextSurface, DecodingEdges) {
    struct Case {
        const char* name;
        const char* text;
        int32_t language;
        std::vector<uint32_t> want;
    } const cases[] = {
        {"nul ends the text", "AB\0CD", 1, {'A', 'B'}},
        {"lead byte before nul", "A\x82", 0, {'A'}},
        {"pair escape, language 0", "\xFF\x11Hi\xFF\x10", 0, {'H', 'i'}},
        {"pair escape cut by nul", "Hi\xFF", 0, {'H', 'i'}},
        {"bracket escape", "\x0E\xFF\x11\x0FHi\x0E\xFF\x10\x0F", 1, {'H', 'i'}},
        {"bracket escape cut by nul", "Hi\x0E\xFF", 1, {'H', 'i'}},
        {"control byte",
         "\x07"
         "BOOST",
         1,
         {'B', 'O', 'O', 'S', 'T'}},
        {"line break", "A\nB", 1, {'A', '\n', 'B'}},
        {"page header",
         "\x0C"
         "DA\x0C"
         "Go",
         1,
         {'G', 'o'}},
        {"page header cut by nul",
         "\x0C"
         "DA",
         1,
         {}},
        {"byte the code page lacks",
         "A\x81"
         "B",
         1,
         {'A', 'B'}},
    };
    for (const Case& c : cases) EXPECT_EQ(Decoded(c.text, c.language), c.want) << c.name;
    EXPECT_EQ(MessagePageHasD("\x0C"
                              "AD\x0C"
                              "text"),
              1);
    EXPECT_EQ(MessagePageHasD("\x0C"
                              "AB\x0C"
                              "Dtext"),
              0);
    EXPECT_EQ(MessagePageHasD("Dtext"), 0);
    EXPECT_EQ(MessagePageHasD(nullptr), 0);
}

TEST(TextSurface, OversizedTextIsClippedToTheLargestTexture) {
    const std::string wide(300, 'W');
    uint16_t w = 0, h = 0;
    MeasureText(wide.c_str(), nullptr, 1, &w, &h);
    ASSERT_GT(w, kTextTextureMax);
    TextSurface* s = CreateTextSurface(wide.c_str(), 1, -1, -1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->textureWidth, kTextTextureMax);
    EXPECT_EQ(s->textWidth, kTextTextureMax);
    // The last column holds glyph pixels: the text runs on to the texture's edge.
    bool edge = false;
    for (int y = 0; y < s->textureHeight; ++y)
        edge |= (s->pixels[y * s->textureWidth + kTextTextureMax - 3] >> 24) != 0;
    EXPECT_TRUE(edge);
    FreeTextSurface(s);
}

TEST(TextSurface, FontSlotsRunOutAndComeBack) {
    const int32_t start = FontSlotsInUse();
    std::vector<TextSurface*> made;
    for (TextSurface* s; (s = CreateTextSurface("x", 1, -1, -1)) != nullptr;) made.push_back(s);
    EXPECT_EQ(int32_t(made.size()), kFontSlotCount - start);
    EXPECT_EQ(CreateTextSurface("x", 1, -1, -1), nullptr);
    for (TextSurface* s : made) FreeTextSurface(s);
    EXPECT_EQ(FontSlotsInUse(), start);

    // A caller's record takes a slot, keeps it across texts, and gives it back.
    TextSurface record{};
    record.fontSlot = -1;
    SetTextSurfaceText(&record, "first", 1);
    EXPECT_EQ(FontSlotsInUse(), start + 1);
    SetTextSurfaceText(&record, "second", 1);
    EXPECT_EQ(FontSlotsInUse(), start + 1);
    ClearTextSurface(&record);
    EXPECT_EQ(record.pixels, nullptr);
    FreeFontTextureSlot(record.fontSlot);
    EXPECT_EQ(FontSlotsInUse(), start);
}

class TextSurfaceDraw : public screentest::ScreenScene {};

uint32_t Over(uint32_t argb, uint32_t under) {
    const uint32_t a = argb >> 24;
    uint32_t out = 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8) {
        const uint32_t c = (argb >> sh) & 0xFF, u = (under >> sh) & 0xFF;
        out |= ((c * a + u * (255 - a) + 127) / 255) << sh;
    }
    return out;
}

// The box, then the backing copy 2 pixels right and down, then the text: where
// the text covers the backing the text shows, where the backing covers the box
// the backing shows, and the translucent box lies over the cleared screen.
TEST_F(TextSurfaceDraw, BoxBackingAndTextInThatOrder) {
    constexpr uint32_t kBox = 0xC0B46C28u, kBacking = 0xFF503010u, kText = 0xFFE0E0E0u;
    // Two solid squares (Shift-JIS) at scale 1: texels land on whole pixels.
    TextSurface* s = CreateTextSurface("\x81\xA1\x81\xA1", 0, -1, -1);
    ASSERT_NE(s, nullptr);
    s->scaleX = s->scaleY = 1.0f;
    s->x = 100;
    s->y = s->boxY = 120;
    s->width = s->textWidth;
    s->height = s->textHeight;
    s->boxColor = kBox;
    s->backingColor = kBacking;
    s->textColor = kText;
    DrawTextSurfaceBox(s);
    const auto frame = Frame();

    auto coverage = [&](int tx, int ty) -> int {
        if (tx < 0 || ty < 0 || tx >= s->textWidth || ty >= s->textHeight) return 0;
        return int(s->pixels[ty * s->textureWidth + tx] >> 24);
    };
    auto rgb = [&](int x, int y) { return Pixel(frame, x, y) | 0xFF000000u; };
    const uint32_t boxOverBlack = Over(kBox, 0xFF000000u);
    int textSeen = 0, backingSeen = 0, boxSeen = 0;
    for (int py = s->y; py < s->y + s->height; ++py)
        for (int px = s->x; px < s->x + s->width; ++px) {
            const int text = coverage(px - s->x, py - s->y);
            const int back = coverage(px - s->x - 2, py - s->y - 2);
            const uint32_t got = rgb(px, py);
            if (text == 255 && back == 255) {
                EXPECT_TRUE(screentest::NearColor(got, kText, 8)) << px << "," << py << " " << std::hex << got;
                ++textSeen;
            } else if (text == 0 && back == 255) {
                EXPECT_TRUE(screentest::NearColor(got, kBacking, 8)) << px << "," << py << " " << std::hex << got;
                ++backingSeen;
            } else if (text == 0 && back == 0) {
                EXPECT_TRUE(screentest::NearColor(got, boxOverBlack, 8)) << px << "," << py << " " << std::hex << got;
                ++boxSeen;
            }
        }
    EXPECT_GT(textSeen, 0);
    EXPECT_GT(backingSeen, 0);
    EXPECT_GT(boxSeen, 0);
    // The box's margin, and nothing beyond it.
    EXPECT_TRUE(screentest::NearColor(rgb(s->x - kTextBoxMargin + 2, s->y - 4), boxOverBlack, 6));
    EXPECT_TRUE(screentest::NearColor(rgb(s->x - kTextBoxMargin - 3, s->y + 10), 0xFF000000u));
    FreeTextSurface(s);
}

TEST_F(TextSurfaceDraw, NoBoxWhenItsAlphaIsZeroAndAColourOverride) {
    TextSurface* s = CreateTextSurface("\x81\xA1", 0, -1, -1);
    ASSERT_NE(s, nullptr);
    s->x = 200;
    s->y = s->boxY = 200;
    s->boxColor = 0x00FF0000u;
    DrawTextSurfaceBox(s);
    const uint32_t green = 0xFF00FF00u;
    DrawTextSurface(s, &green, 400.0f, 200.0f, 3.0f, 3.0f);
    const auto frame = Frame();
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, s->x - 4, s->y - 4) | 0xFF000000u, 0xFF000000u));
    // The middle of the square drawn at (400, 200) three times larger is green.
    const int cx = 400 + s->textWidth * 3 / 2, cy = 200 + s->textHeight * 3 / 2;
    EXPECT_TRUE(screentest::NearColor(Pixel(frame, cx, cy) | 0xFF000000u, green)) << std::hex << Pixel(frame, cx, cy);
    FreeTextSurface(s);
}

}  // namespace
