// Format facts shared by the stand-in and D3DX: sizes and the GL form of each.
#include "platform/d3d9/d3d9_gl.h"

namespace d3d9 {

uint32_t BitsPerPixel(D3DFORMAT f) {
    switch (f) {
        case D3DFMT_R8G8B8: return 24;
        case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4:
        case D3DFMT_D16_LOCKABLE: case D3DFMT_D16: case D3DFMT_R16F:
            return 16;
        case D3DFMT_A8: case D3DFMT_L8: case D3DFMT_DXT2: case D3DFMT_DXT3: case D3DFMT_DXT4: case D3DFMT_DXT5:
            return 8;
        case D3DFMT_DXT1: return 4;
        case D3DFMT_A16B16G16R16: case D3DFMT_A16B16G16R16F: case D3DFMT_G32R32F: return 64;
        case D3DFMT_A32B32G32R32F: return 128;
        case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_A2B10G10R10: case D3DFMT_A8B8G8R8:
        case D3DFMT_A2R10G10B10: case D3DFMT_D32: case D3DFMT_D24S8: case D3DFMT_D24X8:
        case D3DFMT_D32F_LOCKABLE: case D3DFMT_G16R16F: case D3DFMT_R32F:
            return 32;
        default: return 0;
    }
}

bool IsBlockCompressed(D3DFORMAT f) {
    return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 || f == D3DFMT_DXT5;
}

bool IsDepthFormat(D3DFORMAT f) {
    return f == D3DFMT_D16_LOCKABLE || f == D3DFMT_D32 || f == D3DFMT_D24S8 || f == D3DFMT_D24X8 ||
           f == D3DFMT_D16 || f == D3DFMT_D32F_LOCKABLE;
}

uint32_t LevelPitch(D3DFORMAT f, uint32_t width) {
    if (IsBlockCompressed(f)) {
        uint32_t blocks = (width + 3) / 4;
        if (blocks == 0) blocks = 1;
        return blocks * (f == D3DFMT_DXT1 ? 8u : 16u);
    }
    return width * (BitsPerPixel(f) / 8);
}

uint32_t LevelRows(D3DFORMAT f, uint32_t height) {
    if (IsBlockCompressed(f)) {
        uint32_t rows = (height + 3) / 4;
        return rows == 0 ? 1 : rows;
    }
    return height;
}

GlFormat GlFormatOf(D3DFORMAT f) {
    auto make = [](GLenum internal, GLenum format, GLenum type) {
        GlFormat r;
        r.internal = internal;
        r.format = format;
        r.type = type;
        r.swizzle[0] = GL_RED;
        r.swizzle[1] = GL_GREEN;
        r.swizzle[2] = GL_BLUE;
        r.swizzle[3] = GL_ALPHA;
        return r;
    };
    GlFormat g;
    switch (f) {
        case D3DFMT_A8R8G8B8: g = make(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE); break;
        case D3DFMT_X8R8G8B8: g = make(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE); g.swizzle[3] = GL_ONE; break;
        case D3DFMT_R8G8B8: g = make(GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE); break;
        case D3DFMT_R5G6B5: g = make(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5); break;
        case D3DFMT_X1R5G5B5:
            g = make(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
            g.swizzle[3] = GL_ONE;
            break;
        case D3DFMT_A1R5G5B5: g = make(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV); break;
        case D3DFMT_A4R4G4B4: g = make(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV); break;
        case D3DFMT_A8:
            g = make(GL_R8, GL_RED, GL_UNSIGNED_BYTE);
            g.swizzle[0] = g.swizzle[1] = g.swizzle[2] = GL_ZERO;
            g.swizzle[3] = GL_RED;
            break;
        case D3DFMT_L8:
            g = make(GL_R8, GL_RED, GL_UNSIGNED_BYTE);
            g.swizzle[0] = g.swizzle[1] = g.swizzle[2] = GL_RED;
            g.swizzle[3] = GL_ONE;
            break;
        case D3DFMT_A8B8G8R8: g = make(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE); break;
        case D3DFMT_A2B10G10R10: g = make(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV); break;
        case D3DFMT_A2R10G10B10: g = make(GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV); break;
        case D3DFMT_A16B16G16R16: g = make(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT); break;
        case D3DFMT_DXT1: g = make(0x83F1, 0, 0); g.compressed = true; break;  // S3TC DXT1 RGBA
        case D3DFMT_DXT2: case D3DFMT_DXT3: g = make(0x83F2, 0, 0); g.compressed = true; break;
        case D3DFMT_DXT4: case D3DFMT_DXT5: g = make(0x83F3, 0, 0); g.compressed = true; break;
        case D3DFMT_R16F: g = make(GL_R16F, GL_RED, GL_HALF_FLOAT); break;
        case D3DFMT_G16R16F: g = make(GL_RG16F, GL_RG, GL_HALF_FLOAT); break;
        case D3DFMT_A16B16G16R16F: g = make(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT); break;
        case D3DFMT_R32F: g = make(GL_R32F, GL_RED, GL_FLOAT); break;
        case D3DFMT_G32R32F: g = make(GL_RG32F, GL_RG, GL_FLOAT); break;
        case D3DFMT_A32B32G32R32F: g = make(GL_RGBA32F, GL_RGBA, GL_FLOAT); break;
        case D3DFMT_D16: case D3DFMT_D16_LOCKABLE:
            g = make(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
            g.depth = true;
            break;
        case D3DFMT_D32: g = make(GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT); g.depth = true; break;
        case D3DFMT_D32F_LOCKABLE:
            g = make(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT);
            g.depth = true;
            break;
        case D3DFMT_D24S8:
            g = make(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
            g.depth = g.stencil = true;
            break;
        case D3DFMT_D24X8:
            g = make(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
            g.depth = true;
            break;
        default: break;
    }
    return g;
}

}  // namespace d3d9
