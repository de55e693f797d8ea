// Glyph rasterising over TrueType fonts: a Latin face and a Japanese face, one
// pixel size, opened on first use from the font folder (`KORVALE_FONT_DIR`, by
// default the system's TrueType folder). Glyphs are written as white pixels
// whose alpha is the glyph's coverage, so a draw can tint them with any colour.
#pragma once
#include <cstdint>

namespace fontraster {

enum Face { kFaceLatin = 0, kFaceJapanese = 1 };

// The pixel height every face is opened at.
constexpr int kPixelSize = 24;

// True when the face's font file could be opened.
bool Available(Face face);
// The height of one line of the face in pixels (kPixelSize when the face is missing).
int LineHeight(Face face);
// The horizontal advance of a code point in pixels; 0 when the face is missing.
int GlyphAdvance(Face face, uint32_t codePoint);
// Writes the glyph with its line top at (penX, top) into a buffer of `width` x
// `height` ARGB pixels (rows of `pitch` pixels), clipped to the buffer; covered
// pixels take the larger coverage. Returns the advance (0 when nothing drawn).
int DrawGlyph(Face face, uint32_t codePoint, uint32_t* pixels, int width, int height, int pitch, int penX, int top);
// Closes the faces (they reopen on the next use).
void Shutdown();

}  // namespace fontraster
