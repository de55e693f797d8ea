// The garden's message font: 24 x 24 glyphs from three font files, cached on
// demand in a 256-cell glyph texture, laid out into glyph lists with line
// breaking, colours and spacing, and drawn as textured screen-space quads.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/layout.h"

namespace Ostrel::RenderCore {
class RenderTexture;
}

// One laid-out glyph.
struct AL_MsgGlyph {
    int16_t cell;   // glyph cache cell, -1 when none was free
    int16_t x, y;   // top left within the text
    uint8_t flags;  // kAL_GlyphSpaceBefore, kAL_GlyphBreakBefore
    uint8_t spare;
    uint32_t color;  // RGBA, red in the high byte
};
static_assert(sizeof(AL_MsgGlyph) == 12, "a glyph entry is 12 bytes");
constexpr uint8_t kAL_GlyphSpaceBefore = 0x01;
constexpr uint8_t kAL_GlyphBreakBefore = 0x02;

// A laid-out text (held by the caller, filled by the layout).
struct AL_MsgText {
    int16_t count;        // number of glyphs
    int16_t width;        // widest right edge of any glyph
    int16_t height;       // last line's y + 24
    AL_MsgGlyph* glyphs;  // count entries, a guard word in front
};
KORVALE_ASSERT_LAYOUT32(sizeof(AL_MsgText) == 12, "AL_MsgText is 12 bytes");

// Guard word in front of the glyph array and the font files.
constexpr uint32_t kAL_GuardLive = 0x12345678u;
constexpr uint32_t kAL_GuardFreed = 0x89ABCDEFu;

// One cell of the glyph cache.
struct AL_MsgGlyphCell {
    uint16_t code;  // glyph code held; 0 = empty
    int8_t width;
    uint8_t users;  // laid-out glyphs using the cell
};
static_assert(sizeof(AL_MsgGlyphCell) == 4, "a glyph cache cell is 4 bytes");

constexpr int32_t kAL_GlyphSize = 24;
constexpr int32_t kAL_GlyphBytes = kAL_GlyphSize * kAL_GlyphSize * 4;  // 2,304
constexpr int32_t kAL_GlyphCacheCells = 256;
constexpr int32_t kAL_GlyphCellsPerRow = 32;
constexpr int32_t kAL_FontImageWidth = 768;
constexpr int32_t kAL_FontImageHeight = 192;
constexpr int32_t kAL_FontTextureWidth = 1024;
constexpr int32_t kAL_FontTextureHeight = 256;
constexpr int32_t kAL_KanjiGlyphCount = 3423;
constexpr int32_t kAL_AsciiGlyphCount = 224;  // codes 32 to 255
constexpr int32_t kAL_BlankGlyphWidth = 8;    // width of a glyph with no visible pixel
constexpr int32_t kAL_FontColorCount = 16;

// The font file names (record 0 kanji, 1 the ASCII glyphs looked up, 2 loaded
// and freed with the others, never looked up).
inline constexpr const char* kAL_FontFileNames[3] = {"efmsgfont_kanji24.bin", "efmsgfont_ascii24S.bin",
                                                     "efmsgfont_ascii24E.bin"};

// One font file record.
struct AL_MsgFontFile {
    const char* name;
    uint8_t* data;   // the file's glyphs (null when missing)
    size_t size;     // bytes of data
    int8_t* widths;  // one width a glyph
    int32_t glyphs;  // entries of widths
};

extern AL_MsgFontFile AL_MsgFontFiles[3];
extern AL_MsgGlyphCell AL_MsgGlyphCache[kAL_GlyphCacheCells];
// The 768 x 192 work area of 32-bit pixels; shown through vxScratchImage.
extern uint32_t AL_MsgFontImage[kAL_FontImageWidth * kAL_FontImageHeight];
extern Ostrel::RenderCore::RenderTexture* AL_MsgFontTexture;
// Colour table (RGBA); entry 0 is the colour a layout starts with.
extern uint32_t AL_MsgFontColors[kAL_FontColorCount];
extern int32_t AL_MsgFontUsers;
extern int32_t AL_MsgFontSpacing;     // 2
extern int32_t AL_MsgFontLineGap;     // 4 (line step 28)
extern int32_t AL_MsgFontSpaceWidth;  // 8

// Adds a user; the first loads the font files, makes the texture, clears the
// work area and the cache and sets the layout settings.
void AL_MsgFontStart();
// Drops a user; the last destroys the texture and frees the font files.
void AL_MsgFontRelease();
// Loads the three font files and computes their width tables; false when the
// glyph files are missing (their codes then draw blank).
bool AL_MsgFontLoadFiles();
void AL_MsgFontFreeFiles();
// Creates the 1,024 x 256 glyph texture and clears the work area.
void AL_MsgFontMakeTexture();

// Glyph index of a Shift-JIS code in the kanji file (as 16 bits, lowered past
// the table's gaps); -1 for a code with a high byte below 0x81.
int32_t AL_MsgKanjiIndex(uint16_t code);
// The bitmap (2,304 bytes) and width of a code's glyph; null (and the blank
// width) for a code outside the tables or the files.
const uint8_t* AL_MsgGlyphLookup(uint16_t code, int32_t* outWidth);
// Cell for a code, storing its glyph on a miss; -1 when every cell is in use.
int32_t AL_MsgGlyphCacheGet(uint16_t code);
// Fills a cell with a code's glyph: code, width and the bitmap in its square.
void AL_MsgGlyphCacheStore(int32_t cell, uint16_t code);
// Empties every cell.
void AL_MsgGlyphCacheClear();

// Decodes the bytes (at most 769 codes) and lays them out; returns 1, 0 when
// the text could not be made (it is then empty).
int32_t AL_MsgFontLayoutText(const char* bytes, int32_t doubleByte, AL_MsgText* text, int32_t maxWidth);
// Lays out 0-terminated codes; returns 1 (0 when the array cannot be made).
int32_t AL_MsgFontLayoutCodes(const uint16_t* codes, AL_MsgText* text, int32_t maxWidth);
// Drops one user from every glyph's cell and frees the glyph array.
void AL_MsgFontFreeText(AL_MsgText* text);

// Screen-space drawing on the 640 x 480 screen.
void AL_MsgFontDrawText(const AL_MsgText* text, float x, float y, float depth);
void AL_MsgFontDrawTextEx(const AL_MsgText* text, float x, float y, float depth, float scale);
// The first n glyphs (all when n is negative or more than the count), scrolled
// up by scroll and clipped to the band 0..clipHeight below y.
void AL_MsgFontDrawTextPart(int32_t n, const AL_MsgText* text, float x, float y, float depth, float clipHeight,
                            float scroll, float scaleX, float scaleY);
// Screen-space state of the font: projection from the viewport, overlay states.
void AL_MsgFontBeginDraw();
// One textured quad tinted by an RGBA colour.
void AL_MsgFontDrawQuad(float left, float right, float top, float bottom, float depth, float ua, float ub, float va,
                        float vb, uint32_t colorRgba);
