// Flat primitives: polygons given in the 640 x 480 virtual screen, and lines
// and points in 3D. Also the render set-ups that these draws and the sprites
// share: the screen-space world matrix, the coloured and textured vertex
// formats, the texture stage and the blend and depth modes taken from the
// current render state.
//
// Screen vertices carry a positive depth (1.0 is the nearest usual value); each
// is written as (x g, y g, g) with g = -1 / depth, which the screen-space world
// matrix and the perspective projection bring back to pixel (x, y) of the
// virtual screen: the 640 x 480 area fills the back buffer's height and is
// centred horizontally at a 4:3 width.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

// Textured screen vertex, 24 bytes.
struct VxScreenVertexTextured {
    float x, y;
    float depth;
    float u, v;
    uint32_t color;  // ARGB
};
static_assert(sizeof(VxScreenVertexTextured) == 24, "textured screen vertex is 24 bytes");

// Coloured screen vertex, 16 bytes.
struct VxScreenVertexColored {
    float x, y;
    float depth;
    uint32_t color;  // ARGB
};
static_assert(sizeof(VxScreenVertexColored) == 16, "coloured screen vertex is 16 bytes");

// Stream primitive codes.
constexpr int32_t kVxPrimTriangles = 0x90;
constexpr int32_t kVxPrimStrip = 0x98;
constexpr int32_t kVxPrimFan = 0xA0;
constexpr int32_t kVxPrimLines = 0xA8;
constexpr int32_t kVxPrimPoints = 0xB8;

// The line and point colours (ARGB rotated left by 8 bits: RGBA order).
extern uint32_t vxLineColor;
extern uint32_t vxPointColor;

// ---- Set-ups ----
void vxBegin2D();
// The screen-space world matrix vxBegin2D loads.
void vxBuild2DMatrix(VxMatrix* out);
void vxDisableChannelLighting();
void vxSetColoredVertexFormat();
void vxSetTexturedVertexFormat();
void vxPrepareTextureStage();
void vxPrepareColoredDraw();
void vxPrepareTexturedDraw();
void vxPrepareTexturedDrawBlended();
// Blend codes of the current render state (source bits 29-31, destination 26-28
// of its material word B) applied with blending on (1) or off (0).
void vxApplyRenderStateBlend(int enable);

// ---- Primitives ----
void vxDrawTexturedPolygon2D(int32_t n, int32_t globalIndex, const VxScreenVertexTextured* vertices,
                             int32_t translucent);
void vxDrawTexturedQuad2D(const VxScreenVertexTextured* vertices, int32_t translucent);
void vxDrawPolygon2D(int32_t translucent, int32_t n, const VxScreenVertexColored* vertices);
void vxBeginLines3D(uint32_t color, int32_t blend);
void vxDrawLines3D(int32_t n, const VxVector* points);
void vxBeginPoints3D(uint32_t color);
void vxDrawPoints3D(int32_t n, const VxVector* points, float size);

// Writes one primitive of `count` vertices of `stride` bytes into the vertex
// stream with the current declaration and ends it (one device draw).
void vxWritePrimitive(int32_t code, const void* vertices, int32_t count, int32_t stride);
