// The garden menus' texture list for drawing tests: the fixture builder's three
// "AL_TEX_COMMON" pictures (frames, glyph atlas, digits) as raw textures of a
// list below 4 GiB, loaded into the off-screen scene's texture table and made
// the list the menus draw from while the holder lives. Also the probes the
// menu tests share: a pixel's colour channels and the colour a picture shows
// when drawn in a sprite colour over black.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/low_memory.h"
#include "port/vx_texlist.h"
#include "src/pomu/al_menu_draw.h"
#include "tests/support/low_object.h"
#include "tools/fixture/sample_garden_menus.h"

namespace menutest {

class MenuTextures {
public:
    MenuTextures() {
        pixels_[0] = lowtest::ToLow(fixture::MenuFramePixels());
        pixels_[1] = lowtest::ToLow(fixture::MenuGlyphAtlasPixels());
        pixels_[2] = lowtest::ToLow(fixture::MenuDigitPixels());
        const int32_t widths[3] = {256, kMenuGlyphAtlasWidth, 256};
        const int32_t heights[3] = {256, kMenuGlyphAtlasHeight, 256};
        raws_.resize(3);
        names_.resize(3);
        for (int i = 0; i < 3; ++i) {
            raws_[i] = VxRawTexture{pixels_[i].data(), 6, {0, 0}, widths[i], heights[i]};
            names_[i] = VxTexName{&raws_[i], kVxTexAttrRaw, {}};
            names_[i].globalIndex = 760 + i;
        }
        list_->textures = names_.data();
        list_->count = 3;
        vxLoadTexlist(list_.get());
        AL_MenuTexlistInUse = list_.get();
    }
    ~MenuTextures() {
        AL_MenuTexlistInUse = nullptr;
        vxReleaseTexlist(list_.get());
    }
    MenuTextures(const MenuTextures&) = delete;
    MenuTextures& operator=(const MenuTextures&) = delete;
    VxTexlist* list() { return list_.get(); }

private:
    lowtest::LowVector<uint32_t> pixels_[3];
    lowtest::LowVector<VxRawTexture> raws_;
    lowtest::LowVector<VxTexName> names_;
    lowtest::LowObject<VxTexlist> list_;
};

// A picture's colour (0xAARRGGBB) drawn in the sprite colour `tint` (the same
// layout) over black: each channel scaled by the tint's and by its alpha.
inline uint32_t Tinted(uint32_t argb, uint32_t tint) {
    const uint32_t a = tint >> 24;
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const uint32_t c = (argb >> shift & 0xFFu) * (tint >> shift & 0xFFu) / 255u * a / 255u;
        out |= c << shift;
    }
    return out;
}

// Whether two opaque colours agree within `tolerance` in every channel.
inline bool Near(uint32_t a, uint32_t b, int tolerance = 4) {
    for (int shift : {16, 8, 0}) {
        const int ca = int(a >> shift & 0xFFu), cb = int(b >> shift & 0xFFu);
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

}  // namespace menutest
