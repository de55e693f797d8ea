// Text surfaces: a text rendered once into a power-of-two texture and drawn as
// textured quads of the 640 x 480 screen, with an optional box behind it and a
// backing copy of the text 2 pixels right and down under it.
//
// Texts are byte strings in the game's encodings (language 0 Shift-JIS, the
// others code page 1252) with the message escapes below;
// they stop at their NUL. Each surface holds one of a fixed number of font
// texture slots; with none free a surface cannot be made.
#pragma once
#include <cstdint>

// ---- Message escapes (the texts the game draws) ----
// A line break.
constexpr uint8_t kEscNewLine = 0x0A;
// A page header: kEscPage, command letters 'A'-'Z', kEscPage. Not drawn.
constexpr uint8_t kEscPage = 0x0C;
// Language 0: kEscLead and the byte after it are one control pair (colours,
// highlights). Not drawn.
constexpr uint8_t kEscLead = 0xFF;
// Other languages: kEscOpen, control bytes, kEscClose. Not drawn.
constexpr uint8_t kEscOpen = 0x0E;
constexpr uint8_t kEscClose = 0x0F;
// Every other byte below 0x20 is a control byte and is not drawn.

namespace Ostrel::RenderCore {
class RenderTexture;
}

struct TextSurface {
    uint16_t x, y;                               // where DrawTextSurfaceBox puts the text's top left
    uint16_t width, height;                      // the text's drawn size (measured size x scale at creation)
    uint16_t boxY;                               // the box's top (the box spans x and width, with a margin)
    uint16_t textWidth, textHeight;              // the measured size in texture pixels
    float scaleX, scaleY;                        // 0.7 when made
    uint32_t textColor, backingColor, boxColor;  // ARGB; the box only when its alpha is non-zero
    uint16_t textureWidth, textureHeight;        // powers of two
    Ostrel::RenderCore::RenderTexture* texture;  // null before rendering or after a clear
    uint32_t* pixels;                            // textureWidth x textureHeight ARGB
    int32_t cursor;                              // pen position after the last glyph
    int32_t fontSlot;                            // -1 when none is held
    int16_t charSpacing, lineSpacing;            // extra pixels between glyphs and lines
};

// The number of font texture slots.
constexpr int32_t kFontSlotCount = 64;
// The largest texture side: longer texts are clipped to it.
constexpr int32_t kTextTextureMax = 1024;
// The margin of the box around the text, and the backing copy's offset.
constexpr int32_t kTextBoxMargin = 8;
constexpr int32_t kTextBackingOffset = 2;

// Renders the text (language 0-5; spacing -1 for none) into a new surface with
// scale 0.7, white text, a black backing and no box; null with no free font slot.
TextSurface* CreateTextSurface(const char* text, int32_t language, int32_t charSpacing, int32_t lineSpacing);
// Renders the text into a caller's record, taking a font slot when it holds none
// (the record's spacing, position and colours are kept). Nothing with no free slot.
void SetTextSurfaceText(TextSurface* surface, const char* text, int32_t language);
// The text's size in texture pixels with the surface's spacing (null surface: none).
void MeasureText(const char* text, const TextSurface* surface, int32_t language, uint16_t* outWidth,
                 uint16_t* outHeight);
// The text as a quad at (x, y) of its measured size times (sx, sy), in `color`
// (ARGB) or the surface's text colour when null.
void DrawTextSurface(const TextSurface* surface, const uint32_t* color, float x, float y, float sx, float sy);
// The box (when its alpha is non-zero), the backing copy and the text, in that order.
void DrawTextSurfaceBox(const TextSurface* surface);
// As DrawTextSurfaceBox, drawn in front of everything already on the screen at
// the given depth (the depth test is off while it draws).
void DrawTextSurfaceBoxAtDepth(const TextSurface* surface, float depth);
// Releases the surface's texture and clears its pixel buffer and cursor; the font slot stays.
void ClearTextSurface(TextSurface* surface);
// Returns a font slot (out of range or free: ignored).
void FreeFontTextureSlot(int32_t slot);
// Frees the texture, the font slot and the surface made by CreateTextSurface.
void FreeTextSurface(TextSurface* surface);
// The font slots in use.
int32_t FontSlotsInUse();

// A flat rectangle of the 640 x 480 screen in the standard source-alpha blend,
// top and bottom colours (ARGB), fog off. It writes no depth, so the quads drawn
// after it at the same depth land over it.
void DrawBlendedRect(float x0, float y0, float x1, float y1, uint32_t top, uint32_t bottom);

// The text as Unicode code points, line breaks kept as '\n', escapes and other
// control bytes dropped (what the surfaces draw).
int32_t DecodeMessageText(const char* text, int32_t language, uint32_t* out, int32_t capacity);
// 1 when the text opens with a page header whose commands include 'D'.
int32_t MessagePageHasD(const char* text);
