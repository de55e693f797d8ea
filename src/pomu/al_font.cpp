// The garden's message font: glyph files, the glyph cache in the 768 x 192
// work area, the three-pass layout and the screen-space glyph quads.
#include "src/pomu/al_font.h"

#include <algorithm>
#include <cstring>

#include "port/byte_order.h"
#include "port/qtx_file.h"
#include "port/qtx_resource.h"
#include "port/render/render_device.h"
#include "port/render/render_types.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/memory.h"
#include "src/pomu/al_message.h"

AL_MsgFontFile AL_MsgFontFiles[3];
AL_MsgGlyphCell AL_MsgGlyphCache[kAL_GlyphCacheCells];
uint32_t AL_MsgFontImage[kAL_FontImageWidth * kAL_FontImageHeight];
Ostrel::RenderCore::RenderTexture* AL_MsgFontTexture = nullptr;
uint32_t AL_MsgFontColors[kAL_FontColorCount] = {0xFFFFFFFFu};
int32_t AL_MsgFontUsers = 0;
int32_t AL_MsgFontSpacing = 2;
int32_t AL_MsgFontLineGap = 4;
int32_t AL_MsgFontSpaceWidth = 8;

namespace {

constexpr const char* kAlFontSource = "..\\..\\src\\Pomu\\al_font";

int8_t g_alFontKanjiWidths[kAL_KanjiGlyphCount];
// Set when the work area changed since the texture last received it.
bool g_alFontImageChanged = true;
int8_t g_alFontAsciiWidths[kAL_AsciiGlyphCount];

// Codes above 255 a line may not start with (they are no break candidates).
bool AlFontNoBreakBefore(uint16_t code) {
    switch (code) {
        case 0x8141:
        case 0x8142:
        case 0x8148:
        case 0x8149:
        case 0x8169:
        case 0x8175: return true;
        default: return false;
    }
}

// The rightmost column with a visible pixel, plus one; a blank glyph gets the
// blank width. Pixels are little-endian 32-bit ARGB words.
int8_t AlFontGlyphWidth(const uint8_t* glyph) {
    int32_t right = 0;
    for (int32_t y = 0; y < kAL_GlyphSize; ++y)
        for (int32_t x = kAL_GlyphSize - 1; x >= right; --x)
            if ((byte_order::ReadLe32(glyph + (y * kAL_GlyphSize + x) * 4) >> 24) != 0) {
                right = x + 1;
                break;
            }
    return int8_t(right == 0 ? kAL_BlankGlyphWidth : right);
}

void AlFontFillWidths(AL_MsgFontFile& file) {
    if (file.widths == nullptr) return;
    const size_t inFile = file.data != nullptr ? file.size / size_t(kAL_GlyphBytes) : 0;
    for (int32_t i = 0; i < file.glyphs; ++i)
        file.widths[i] =
            size_t(i) < inFile ? AlFontGlyphWidth(file.data + size_t(i) * kAL_GlyphBytes) : int8_t(kAL_BlankGlyphWidth);
}

int32_t AlFontCellWidth(int16_t cell) {
    if (cell < 0 || cell >= kAL_GlyphCacheCells) return 0;
    return AL_MsgGlyphCache[cell].width;
}

// The menu screen's depth rule: depth d >= 0 lies just in front of the near
// plane, a negative depth one unit further per unit.
float AlFontViewZ(float depth) { return depth >= 0.0f ? -1.0f - 0.00999999f / (depth + 1.0f) : depth - 1.01f; }

}  // namespace

// ---------------------------------------------------------------- files and texture

bool AL_MsgFontLoadFiles() {
    int8_t* widths[3] = {g_alFontKanjiWidths, g_alFontAsciiWidths, nullptr};
    const int32_t counts[3] = {kAL_KanjiGlyphCount, kAL_AsciiGlyphCount, 0};
    for (int i = 0; i < 3; ++i) {
        AL_MsgFontFile& f = AL_MsgFontFiles[i];
        f.name = kAL_FontFileNames[i];
        f.data = nullptr;
        f.size = 0;
        f.widths = widths[i];
        f.glyphs = counts[i];
        int32_t size = 0;
        if (QTX_GetFileSize(f.name, &size) == 0 && size > 0) {
            f.data = static_cast<uint8_t*>(LoadFileAlloc(f.name));
            // A whole kanji font (3,423 glyphs, 7.9 MB) is larger than the
            // file layer's load area: it is read straight into its block.
            if (f.data == nullptr && size_t(size) > FileScratchSize) {
                f.data = static_cast<uint8_t*>(AllocTagged(uint32_t(size), kAlFontSource, 3));
                if (f.data != nullptr && ReadFileToBuffer(f.name, nullptr, f.data, size_t(size)) != 0) {
                    FreeTagged(f.data, kAlFontSource, 4);
                    f.data = nullptr;
                }
            }
            if (f.data != nullptr) f.size = size_t(size);
        }
        AlFontFillWidths(f);
    }
    return AL_MsgFontFiles[0].data != nullptr && AL_MsgFontFiles[1].data != nullptr;
}

void AL_MsgFontFreeFiles() {
    for (AL_MsgFontFile& f : AL_MsgFontFiles) {
        FreeFileAlloc(f.data);
        f.data = nullptr;
        f.size = 0;
    }
}

void AL_MsgFontMakeTexture() {
    std::memset(AL_MsgFontImage, 0, sizeof AL_MsgFontImage);
    g_alFontImageChanged = true;
    if (AL_MsgFontTexture == nullptr)
        AL_MsgFontTexture =
            vxCreateTexture(kAL_FontTextureWidth, kAL_FontTextureHeight, 0, Ostrel::RenderCore::kFormatA8R8G8B8);
    vxScratchImage = AL_MsgFontImage;
    vxScratchTexture = AL_MsgFontTexture;
}

void AL_MsgFontStart() {
    if (AL_MsgFontUsers++ > 0) return;
    AL_MsgFontLoadFiles();
    AL_MsgFontMakeTexture();
    AL_MsgGlyphCacheClear();
    AL_MsgFontSpacing = 2;
    AL_MsgFontLineGap = 4;
    AL_MsgFontSpaceWidth = 8;
}

void AL_MsgFontRelease() {
    if (AL_MsgFontUsers <= 0) return;
    if (--AL_MsgFontUsers > 0) return;
    if (vxScratchTexture == AL_MsgFontTexture) vxScratchTexture = nullptr;
    if (vxScratchImage == AL_MsgFontImage) vxScratchImage = nullptr;
    if (AL_MsgFontTexture != nullptr) vxDeleteTexture(AL_MsgFontTexture);
    AL_MsgFontTexture = nullptr;
    AL_MsgFontFreeFiles();
}

// ---------------------------------------------------------------- glyphs and cache

int32_t AL_MsgKanjiIndex(uint16_t code) {
    const int32_t high = code >> 8, low = code & 0xFF;
    if (high < 0x81) return -1;
    int32_t index = (high - 0x81) * 188 + (low <= 0x7E ? low - 0x40 : low - 0x41);
    index &= 0xFFFF;
    if (index >= 1410) index -= 952;
    else if (index >= 282) index -= 4;
    return index;
}

const uint8_t* AL_MsgGlyphLookup(uint16_t code, int32_t* outWidth) {
    if (outWidth != nullptr) *outWidth = kAL_BlankGlyphWidth;
    const AL_MsgFontFile* file = nullptr;
    int32_t index = -1;
    if (code <= 255) {
        file = &AL_MsgFontFiles[1];
        index = int32_t(code) - 32;
        if (index >= kAL_AsciiGlyphCount) index = -1;
    } else {
        file = &AL_MsgFontFiles[0];
        index = AL_MsgKanjiIndex(code);
        if (index >= kAL_KanjiGlyphCount) index = -1;
    }
    if (index < 0 || file->data == nullptr) return nullptr;
    if ((size_t(index) + 1) * size_t(kAL_GlyphBytes) > file->size) return nullptr;
    if (outWidth != nullptr && file->widths != nullptr && index < file->glyphs) *outWidth = file->widths[index];
    return file->data + size_t(index) * kAL_GlyphBytes;
}

void AL_MsgGlyphCacheStore(int32_t cell, uint16_t code) {
    if (cell < 0 || cell >= kAL_GlyphCacheCells) return;
    int32_t width = kAL_BlankGlyphWidth;
    const uint8_t* glyph = AL_MsgGlyphLookup(code, &width);
    AL_MsgGlyphCell& c = AL_MsgGlyphCache[cell];
    g_alFontImageChanged = true;
    c.code = code;
    c.width = int8_t(width);
    c.users = 0;
    const int32_t left = kAL_GlyphSize * (cell % kAL_GlyphCellsPerRow);
    const int32_t top = kAL_GlyphSize * (cell / kAL_GlyphCellsPerRow);
    for (int32_t y = 0; y < kAL_GlyphSize; ++y) {
        uint32_t* row = AL_MsgFontImage + size_t(top + y) * kAL_FontImageWidth + left;
        for (int32_t x = 0; x < kAL_GlyphSize; ++x)
            row[x] = glyph != nullptr ? byte_order::ReadLe32(glyph + (y * kAL_GlyphSize + x) * 4) : 0u;
    }
}

void AL_MsgGlyphCacheClear() { std::memset(AL_MsgGlyphCache, 0, sizeof AL_MsgGlyphCache); }

int32_t AL_MsgGlyphCacheGet(uint16_t code) {
    for (int32_t i = 0; i < kAL_GlyphCacheCells; ++i)
        if (AL_MsgGlyphCache[i].code == code && code != 0) return i;
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t i = 0; i < kAL_GlyphCacheCells; ++i)
            if (AL_MsgGlyphCache[i].code == 0) {
                AL_MsgGlyphCacheStore(i, code);
                return i;
            }
        if (pass == 0)
            for (AL_MsgGlyphCell& c : AL_MsgGlyphCache)
                if (c.users == 0) c.code = 0;
    }
    return -1;
}

// ---------------------------------------------------------------- layout

int32_t AL_MsgFontLayoutText(const char* bytes, int32_t doubleByte, AL_MsgText* text, int32_t maxWidth) {
    uint16_t codes[kAL_MsgDecodeCapacity];
    AL_MsgDecode(codes, doubleByte, bytes, kAL_MsgDecodeCapacity);
    return AL_MsgFontLayoutCodes(codes, text, maxWidth);
}

int32_t AL_MsgFontLayoutCodes(const uint16_t* codes, AL_MsgText* text, int32_t maxWidth) {
    if (text == nullptr) return 0;
    *text = AL_MsgText{};
    text->height = int16_t(kAL_GlyphSize);
    // At most as many codes as a decoded message holds.
    constexpr int32_t kMaxCodes = kAL_MsgDecodeCapacity - 1;
    int32_t length = 0;
    int32_t count = 0;
    if (codes != nullptr)
        for (; length < kMaxCodes && codes[length] != 0; ++length)
            if (codes[length] >= 0x21 && codes[length] <= 0xFEFF) ++count;
    if (count == 0) return 1;
    auto* glyphs = static_cast<AL_MsgGlyph*>(AllocTagged(uint32_t(count) * sizeof(AL_MsgGlyph), kAlFontSource, 1));
    if (glyphs == nullptr) return 0;
    uint16_t glyphCodes[kMaxCodes];

    // First pass: glyphs, their cells, flags and colours.
    uint8_t pending = 0;
    uint32_t colour = AL_MsgFontColors[0];
    int32_t n = 0;
    for (int32_t i = 0; i < length; ++i) {
        const uint16_t code = codes[i];
        if (code == 10) {
            pending = kAL_GlyphBreakBefore;
        } else if (code == 32) {
            if (pending != kAL_GlyphBreakBefore) pending = kAL_GlyphSpaceBefore;
        } else if (code < 33) {
        } else if (code >= 0xFF00) {
            if ((code & 0xFF) >= 0x10 && (code & 0xFF) <= 0x1F) colour = AL_MsgFontColors[code & 15];
        } else {
            AL_MsgGlyph& g = glyphs[n];
            g = AL_MsgGlyph{};
            g.cell = int16_t(AL_MsgGlyphCacheGet(code));
            // The count holds at 255: a long text of one character must not
            // wrap it to 0 while the cell is in use.
            if (g.cell >= 0 && AL_MsgGlyphCache[g.cell].users < 255) ++AL_MsgGlyphCache[g.cell].users;
            g.flags = pending;
            pending = 0;
            g.color = (code == 0xB1 || code == 0xB6) ? 0xFFFFFFFFu : colour;
            glyphCodes[n] = code;
            ++n;
        }
    }

    // Second pass: line breaks before the last candidate of an overflowing line.
    int32_t x = 0;
    int32_t candidate = -1;
    for (int32_t i = 0; i < n; ++i) {
        AL_MsgGlyph& g = glyphs[i];
        const int32_t w = AlFontCellWidth(g.cell);
        if ((g.flags & kAL_GlyphBreakBefore) != 0) {
            x = 0;
            candidate = i;
        } else if ((g.flags & kAL_GlyphSpaceBefore) != 0) {
            x += AL_MsgFontSpaceWidth;
            candidate = i;
        }
        if (glyphCodes[i] > 255 && !AlFontNoBreakBefore(glyphCodes[i])) candidate = i;
        g.x = int16_t(x);
        if (x + w >= maxWidth) {
            if (candidate > 0 && (glyphs[candidate].flags & kAL_GlyphBreakBefore) == 0) {
                glyphs[candidate].flags |= kAL_GlyphBreakBefore;
                x -= glyphs[candidate].x;
            } else {
                g.flags |= kAL_GlyphBreakBefore;
                x = 0;
            }
            g.x = int16_t(x);
        }
        x += w + AL_MsgFontSpacing;
    }

    // Third pass: final positions.
    const int32_t lineStep = kAL_GlyphSize + AL_MsgFontLineGap;
    x = 0;
    int32_t y = 0, widest = 0;
    for (int32_t i = 0; i < n; ++i) {
        AL_MsgGlyph& g = glyphs[i];
        const int32_t w = AlFontCellWidth(g.cell);
        if ((g.flags & kAL_GlyphBreakBefore) != 0) {
            x = 0;
            y += lineStep;
        } else if ((g.flags & kAL_GlyphSpaceBefore) != 0) {
            x += AL_MsgFontSpaceWidth;
        }
        g.x = int16_t(x);
        g.y = int16_t(y);
        widest = std::max(widest, x + w);
        x += w + AL_MsgFontSpacing;
    }
    text->count = int16_t(n);
    text->glyphs = glyphs;
    text->width = int16_t(std::min(widest, 0x7FFF));
    text->height = int16_t(std::min(y + kAL_GlyphSize, 0x7FFF));

    // The texture gets the work area after every layout that stored a glyph
    // (an unchanged area would copy the same 589,824 bytes again).
    if (g_alFontImageChanged && vxScratchTexture == AL_MsgFontTexture && vxScratchImage == AL_MsgFontImage) {
        vxUploadScratchImage();
        if (AL_MsgFontTexture != nullptr && AL_MsgFontTexture->IsCreated()) g_alFontImageChanged = false;
    }
    return 1;
}

void AL_MsgFontFreeText(AL_MsgText* text) {
    if (text == nullptr) return;
    if (text->glyphs != nullptr) {
        for (int32_t i = 0; i < text->count; ++i) {
            const int16_t cell = text->glyphs[i].cell;
            if (cell >= 0 && cell < kAL_GlyphCacheCells && AL_MsgGlyphCache[cell].users > 0)
                --AL_MsgGlyphCache[cell].users;
        }
        FreeTagged(text->glyphs, kAlFontSource, 2);
    }
    *text = AL_MsgText{};
}

// ---------------------------------------------------------------- drawing

void AL_MsgFontBeginDraw() { vxBegin2D(); }

void AL_MsgFontDrawQuad(float left, float right, float top, float bottom, float depth, float ua, float ub, float va,
                        float vb, uint32_t colorRgba) {
    if (AL_MsgFontTexture == nullptr) return;
    QTXTexture record{};
    record.texture = AL_MsgFontTexture;
    // The rectangle helper places a quad at view depth -(1 + d) / d.
    const float z = AlFontViewZ(depth);
    const float d = -1.0f / (z + 1.0f);
    VxFogOffScope fogOff;
    QTX_DrawTexture2D(&record, left, top, right - left, bottom - top, d, ua, va, ub, vb, colorRgba);
}

namespace {

struct AlFontCorners {
    float ua, ub, va, vb;
    int32_t width;
};

AlFontCorners AlFontCellCorners(int16_t cell) {
    const int32_t column = cell % kAL_GlyphCellsPerRow, row = cell / kAL_GlyphCellsPerRow;
    const int32_t w = AL_MsgGlyphCache[cell].width;
    return {float(kAL_GlyphSize * column) / float(kAL_FontTextureWidth),
            float(kAL_GlyphSize * column + w) / float(kAL_FontTextureWidth),
            float(kAL_GlyphSize * row) / float(kAL_FontTextureHeight),
            float(kAL_GlyphSize * (row + 1)) / float(kAL_FontTextureHeight), w};
}

bool AlFontDrawable(const AL_MsgGlyph& g) { return g.cell >= 0 && g.cell < kAL_GlyphCacheCells; }

}  // namespace

void AL_MsgFontDrawText(const AL_MsgText* text, float x, float y, float depth) {
    AL_MsgFontDrawTextEx(text, x, y, depth, 1.0f);
}

void AL_MsgFontDrawTextEx(const AL_MsgText* text, float x, float y, float depth, float scale) {
    if (text == nullptr || text->glyphs == nullptr || text->count <= 0) return;
    AL_MsgFontBeginDraw();
    for (int32_t i = 0; i < text->count; ++i) {
        const AL_MsgGlyph& g = text->glyphs[i];
        if (!AlFontDrawable(g)) continue;
        const AlFontCorners c = AlFontCellCorners(g.cell);
        const float left = x + scale * float(g.x), top = y + scale * float(g.y);
        AL_MsgFontDrawQuad(left, left + scale * float(c.width), top, top + float(kAL_GlyphSize) * scale, depth, c.ua,
                           c.ub, c.va, c.vb, g.color);
    }
}

void AL_MsgFontDrawTextPart(int32_t n, const AL_MsgText* text, float x, float y, float depth, float clipHeight,
                            float scroll, float scaleX, float scaleY) {
    if (text == nullptr || text->glyphs == nullptr || text->count <= 0) return;
    if (n < 0 || n > text->count) n = text->count;
    bool begun = false;
    for (int32_t i = 0; i < n; ++i) {
        const AL_MsgGlyph& g = text->glyphs[i];
        if (!AlFontDrawable(g)) continue;
        float top = scaleY * float(g.y) - scroll;
        float bottom = top + float(kAL_GlyphSize) * scaleY;
        if (!(bottom > 0.0f && top < clipHeight)) continue;
        AlFontCorners c = AlFontCellCorners(g.cell);
        if (top < 0.0f) {
            c.va += -top / (256.0f * scaleY);
            top = 0.0f;
        }
        if (bottom > clipHeight) {
            c.vb -= (bottom - clipHeight) / (256.0f * scaleY);
            bottom = clipHeight;
        }
        if (!begun) {
            AL_MsgFontBeginDraw();
            begun = true;
        }
        const float left = x + scaleX * float(g.x);
        AL_MsgFontDrawQuad(left, left + scaleX * float(c.width), y + top, y + bottom, depth, c.ua, c.ub, c.va, c.vb,
                           g.color);
    }
}
