// Internal to the Direct3D 9 stand-in and D3DX: the GL form of formats and small
// GL helpers. Not for engine code.
#pragma once
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/gl_api.h"

#include <vector>

namespace d3d9 {

struct GlFormat {
    GLenum internal = 0;
    GLenum format = 0;
    GLenum type = 0;
    GLint swizzle[4] = {0, 0, 0, 0};
    bool compressed = false;
    bool depth = false;
    bool stencil = false;
};

// The GL form of a format; internal == 0 when GL has none.
GlFormat GlFormatOf(D3DFORMAT format);

// Block-compressed texels decoded to B, G, R, A bytes, for a GL without S3TC.
bool DecodeBlocks(D3DFORMAT format, const uint8_t* src, size_t size, uint32_t w, uint32_t h,
                  std::vector<uint8_t>* bgra);
// DXT1 decoding uses a 256-bit vector form where the processor runs it, with the
// same texels as the 128-bit form. For tests: false limits it to the 128-bit
// form, true restores the default. Returns whether the wide form is in use.
bool DecodeBlocksWideForms(bool allowed);
// With the 256-bit form, DXT1 decoding uses a 512-bit form where the processor
// has it, with the same texels. For tests: false limits it to the 256-bit form,
// true restores the default. Returns whether it is in use.
bool DecodeBlocks512BitForm(bool allowed);

inline GLenum GlTextureTarget(D3DRESOURCETYPE type) {
    return type == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP
                                         : (type == D3DRTYPE_VOLUMETEXTURE ? GL_TEXTURE_3D : GL_TEXTURE_2D);
}

}  // namespace d3d9
