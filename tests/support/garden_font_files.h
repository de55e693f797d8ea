// Garden font files for tests: every glyph of the ASCII file a solid white
// block of a given number of columns (24 rows), the rest of its square clear,
// so that a drawn glyph is white whatever the channel order; one-glyph kanji
// and alternate files. Written below the tree's data folder.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/support/resource_tree.h"

namespace gardenfont {

constexpr int kGlyphSide = 24;
constexpr int kAsciiGlyphs = 224;  // codes 32 to 255

inline std::vector<uint8_t> SolidGlyphs(int glyphs, int columns) {
    std::vector<uint8_t> out(size_t(glyphs) * kGlyphSide * kGlyphSide * 4, 0);
    for (int g = 0; g < glyphs; ++g)
        for (int y = 0; y < kGlyphSide; ++y)
            for (int x = 0; x < columns; ++x) {
                uint8_t* p = &out[((size_t(g) * kGlyphSide + y) * kGlyphSide + x) * 4];
                p[0] = p[1] = p[2] = p[3] = 0xFF;
            }
    return out;
}

// The three font files; every ASCII glyph `columns` wide.
inline void WriteSolidFont(const testtree::ResourceTree& tree, int columns = 20) {
    tree.WriteData("efmsgfont_ascii24S.bin", SolidGlyphs(kAsciiGlyphs, columns));
    tree.WriteData("efmsgfont_kanji24.bin", SolidGlyphs(1, columns));
    tree.WriteData("efmsgfont_ascii24E.bin", SolidGlyphs(1, columns));
}

}  // namespace gardenfont
