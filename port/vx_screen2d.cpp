#include "port/vx_screen2d.h"

#include "platform/crt.h"

#include <cstring>
#include <vector>

#include "port/render/frame_end.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"

using Ostrel::RenderCore::kRsAlphaTestEnable;

uint32_t vxLineColor = 0xFFFFFFFFu;
uint32_t vxPointColor = 0xFFFFFFFFu;

namespace {

uint32_t RotateLeft8(uint32_t c) { return (c << 8) | (c >> 24); }

int SourceBlendCode() { return static_cast<int>((vxRenderState->materialB >> 29) & 7u); }
int DestBlendCode() { return static_cast<int>((vxRenderState->materialB >> 26) & 7u); }

struct LineVertex {
    float x, y, z;
    uint32_t color;
};

void DrawPointList(int32_t code, int32_t n, const VxVector* points, uint32_t storedColor) {
    if (n <= 0 || !points) return;
    const uint32_t color = vxColorRgbaToArgb(storedColor);
    constexpr int32_t kChunk = 1024;
    LineVertex buffer[kChunk];
    // Lines are written in whole pairs per chunk so that no segment is split.
    int32_t done = 0;
    while (done < n) {
        int32_t take = n - done < kChunk ? n - done : kChunk;
        for (int32_t i = 0; i < take; ++i)
            buffer[i] = {points[done + i].x, points[done + i].y, points[done + i].z, color};
        vxWritePrimitive(code, buffer, take, static_cast<int32_t>(sizeof(LineVertex)));
        done += take;
    }
}

}  // namespace

void vxWritePrimitive(int32_t code, const void* vertices, int32_t count, int32_t stride) {
    if (vxStream.count > 0) vxEndPrimitive();
    if (!vxStream.buffer || !vertices || count <= 0 || stride <= 0) return;
    const int64_t bytes = static_cast<int64_t>(count) * stride;
    if (bytes > vxStream.capacity) return;
    vxStreamReserve(static_cast<int32_t>(bytes));
    vxStream.primitiveCode = code;
    vxStream.count = static_cast<uint16_t>(count);
    vxStream.startOffset = vxStream.cursor;
    std::memcpy(vxStream.buffer + vxStream.cursor, vertices, static_cast<size_t>(bytes));
    vxStream.cursor += static_cast<int32_t>(bytes);
    vxEndPrimitive();
}

// ---------------------------------------------------------------- set-ups

void vxBuild2DMatrix(VxMatrix* out) {
    const float fbWidth = static_cast<float>(vxRenderMode.fbWidth);
    const float efbHeight = static_cast<float>(vxRenderMode.efbHeight);
    const float xfbHeight = static_cast<float>(vxRenderMode.xfbHeight);
    const float k = vxProjection.aspect / (fbWidth / efbHeight);
    const float s = vxProjection.invScale2D;
    std::memset(out, 0, sizeof *out);
    out->m[0][0] = -k * s;
    out->m[0][2] = k * s * fbWidth / 2.0f;
    out->m[1][1] = s;
    out->m[1][2] = -s * xfbHeight / 2.0f;
    out->m[2][2] = 1.0f;
}

void vxBegin2D() {
    VxMatrix m;
    vxBuild2DMatrix(&m);
    vxLoadPosMatrix(&m, 0);
    vxSetShaderMode(0);
}

void vxDisableChannelLighting() {
    const float mask[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    vxSetChannelControl(0, 0.0f, 0.0f, 0.0f, mask, 0.0f, 1.0f);
    vxSetChannelControl(2, 0.0f, 0.0f, 0.0f, mask, 0.0f, 1.0f);
}

void vxSetColoredVertexFormat() {
    vxUseStandardDeclaration(kVxDeclColored);
    vxDisableChannelLighting();
    vxport::SetPixelFloat(0, 4.0f);
    vxport::SetVertexFloat(155, 0.0f);
}

void vxPrepareTextureStage() {
    vxport::SetPixelFloat(0, 0.0f);
    vxport::SetTexCoordSource(0, 0);
    vxSetTexCoordGen(4, 0, kVxIdentityMatrixId);
    vxBindCurrentTexture();
}

void vxSetTexturedVertexFormat() {
    vxUseStandardDeclaration(kVxDeclTextured);
    vxDisableChannelLighting();
    vxPrepareTextureStage();
    vxport::SetVertexFloat(155, 1.0f);
    vxSetTexCoordGen(4, 0, kVxIdentityMatrixId);
}

void vxApplyRenderStateBlend(int enable) { vxSetBlendFactors(SourceBlendCode(), DestBlendCode(), enable ? 1 : 0); }

void vxPrepareColoredDraw() {
    vxApplyRenderStateBlend(0);
    vxSetZModeOpaque();
    vxSetColoredVertexFormat();
}

void vxPrepareTexturedDraw() {
    vxApplyRenderStateBlend(0);
    vxSetZModeOpaque();
    vxSetTexturedVertexFormat();
}

void vxPrepareTexturedDrawBlended() {
    vxApplyRenderStateBlend(1);
    // Straight to the device, outside the depth-mode bookkeeping.
    vxport::SetRenderState(kRsAlphaTestEnable, 0);
    const VxTexDescriptor* texture = vxRenderState->texture;
    if ((DestBlendCode() & 1) == 0 && texture && texture->sourceFormat == 14) vxSetZModeAlphaTest();
    else vxSetZModeTranslucent();
}

// ---------------------------------------------------------------- screen polygons

namespace {

struct StreamTextured {
    float x, y, z;
    uint32_t color;
    float u, v;
};
struct StreamColored {
    float x, y, z;
    uint32_t color;
};

void WriteTexturedStrip(int32_t n, const VxScreenVertexTextured* v) {
    if (n <= 0 || !v) return;
    std::vector<StreamTextured> out(static_cast<size_t>(static_cast<uint16_t>(n)));
    for (size_t i = 0; i < out.size(); ++i) {
        const float g = -1.0f / v[i].depth;
        out[i] = {v[i].x * g, v[i].y * g, g, v[i].color, v[i].u, v[i].v};
    }
    vxWritePrimitive(kVxPrimStrip, out.data(), static_cast<int32_t>(out.size()),
                     static_cast<int32_t>(sizeof(StreamTextured)));
}

void SetClampOverride() {
    vxTexBindingOverride.control = 3;
    vxTexBindingOverride.wrapS = 0;
    vxTexBindingOverride.wrapT = 0;
    vxTexBindingOverride.minFilter = 0;
    vxTexBindingOverride.magFilter = 0;
}

}  // namespace

void vxDrawTexturedPolygon2D(int32_t n, int32_t globalIndex, const VxScreenVertexTextured* vertices,
                             int32_t translucent) {
    vxRenderState->texture = vxFindTextureDescriptor(globalIndex);
    vxBegin2D();
    SetClampOverride();
    if (translucent) {
        vxPrepareTexturedDrawBlended();
        vxSetTexturedVertexFormat();
    } else {
        vxPrepareTexturedDraw();
    }
    vxTexBindingOverride.control = 0;
    WriteTexturedStrip(n, vertices);
}

void vxDrawTexturedQuad2D(const VxScreenVertexTextured* vertices, int32_t translucent) {
    const int32_t savedMode = CurrentShaderMode;
    vxBegin2D();
    SetClampOverride();
    if (translucent) {
        vxPrepareTexturedDrawBlended();
        vxSetTexturedVertexFormat();
    } else {
        vxPrepareTexturedDraw();
    }
    vxTexBindingOverride.control = 0;
    WriteTexturedStrip(4, vertices);
    vxSetShaderMode(savedMode);
}

void vxDrawPolygon2D(int32_t translucent, int32_t n, const VxScreenVertexColored* vertices) {
    const int32_t savedMode = CurrentShaderMode;
    vxBegin2D();
    vxUseStandardDeclaration(kVxDeclColored);
    vxDisableChannelLighting();
    vxport::SetVertexFloat(155, 0.0f);
    vxport::SetPixelFloat(0, 5.0f);
    vxApplyRenderStateBlend(translucent ? 1 : 0);
    if (translucent) vxSetZModeTranslucent();
    else vxSetZModeOpaque();
    if (n > 0 && vertices) {
        std::vector<StreamColored> out(static_cast<size_t>(static_cast<uint16_t>(n)));
        for (size_t i = 0; i < out.size(); ++i) {
            const float g = -1.0f / vertices[i].depth;
            out[i] = {vertices[i].x * g, vertices[i].y * g, g, vertices[i].color};
        }
        vxWritePrimitive(kVxPrimStrip, out.data(), static_cast<int32_t>(out.size()),
                         static_cast<int32_t>(sizeof(StreamColored)));
    }
    vxSetShaderMode(savedMode);
}

// ---------------------------------------------------------------- 3D lines and points

namespace {

void BeginLineSetup(int blend) {
    vxLoadPosMatrix(vxCurrentMatrix(), 0);
    vxDisableChannelLighting();
    vxport::SetVertexFloat(155, 0.0f);
    vxport::SetPixelFloat(0, 5.0f);
    vxApplyRenderStateBlend(blend ? 1 : 0);
    vxUseStandardDeclaration(kVxDeclColored);
}

}  // namespace

void vxBeginLines3D(uint32_t color, int32_t blend) {
    BeginLineSetup(blend);
    vxLineColor = RotateLeft8(color);
    vxSetShaderMode(1);
}

void vxDrawLines3D(int32_t n, const VxVector* points) {
    // A line list takes whole pairs; an odd last point is written but ends no line.
    DrawPointList(kVxPrimLines, n, points, vxLineColor);
}

void vxBeginPoints3D(uint32_t color) {
    BeginLineSetup(0);
    vxPointColor = RotateLeft8(color);
    vxSetShaderMode(2);
}

void vxDrawPoints3D(int32_t n, const VxVector* points, float size) {
    const int32_t scaled = crt::FloatToInt(size * 12.0f) & 0xFF;
    vxSetPointSize(scaled);
    DrawPointList(kVxPrimPoints, n, points, vxPointColor);
}
