#include "port/vx_immediate.h"

#include <vector>

#include "port/render/frame_end.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_screen2d.h"

using Ostrel::RenderCore::kCmpLess;
using Ostrel::RenderCore::kRsAlphaBlendEnable;
using Ostrel::RenderCore::kRsAlphaTestEnable;
using Ostrel::RenderCore::kRsZEnable;
using Ostrel::RenderCore::kRsZFunc;
using Ostrel::RenderCore::kRsZWriteEnable;

namespace {

constexpr int kDeclFull = 10;  // position, normal, colour, texture

void ResetBinding(VxTexBinding* b) {
    b->wrapS = kVxWrapClamp;
    b->wrapT = kVxWrapClamp;
    b->minFilter = 1;
    b->magFilter = 1;
    b->mip = 1;
    b->palette = -1;
}

}  // namespace

void vxBeginPolygon3D(int32_t translucent) {
    vxLoadPosMatrix(vxCurrentMatrix(), 0);
    const float mask[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    vxSetChannelControl(0, 0.0f, 0.0f, 0.0f, mask, 0.0f, 1.0f);
    vxSetChannelControl(2, 0.0f, 0.0f, 0.0f, mask, 0.0f, 1.0f);
    vxport::SetVertexFloat(155, 0.0f);
    vxport::SetPixelFloat(0, 5.0f);
    vxApplyRenderStateBlend(translucent ? 1 : 0);
    if (translucent) vxSetZModeTranslucent();
    else vxSetZModeOpaque();
    vxUseStandardDeclaration(kVxDeclColored);
    vxSetShaderMode(1);
}

void vxDrawColoredStrip3D(const VxColoredVertex3D* vertices, int32_t n) {
    vxWritePrimitive(kVxPrimStrip, vertices, static_cast<uint16_t>(n), static_cast<int32_t>(sizeof *vertices));
}

void vxDrawColoredBox3D(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t c, bool withBottom) {
    const VxColoredVertex3D sides[10] = {{x0, y0, z0, c}, {x0, y1, z0, c}, {x1, y0, z0, c}, {x1, y1, z0, c},
                                         {x1, y0, z1, c}, {x1, y1, z1, c}, {x0, y0, z1, c}, {x0, y1, z1, c},
                                         {x0, y0, z0, c}, {x0, y1, z0, c}};
    const VxColoredVertex3D top[4] = {{x0, y1, z0, c}, {x0, y1, z1, c}, {x1, y1, z0, c}, {x1, y1, z1, c}};
    const VxColoredVertex3D bottom[4] = {{x0, y0, z0, c}, {x0, y0, z1, c}, {x1, y0, z0, c}, {x1, y0, z1, c}};
    VxColoredVertex3D reversed[10];
    for (int i = 0; i < 10; ++i) reversed[i] = sides[i % 2 == 0 ? i + 1 : i - 1];
    const VxColoredVertex3D topReversed[4] = {top[1], top[0], top[3], top[2]};
    const VxColoredVertex3D bottomReversed[4] = {bottom[1], bottom[0], bottom[3], bottom[2]};
    vxDrawColoredStrip3D(sides, 10);
    vxDrawColoredStrip3D(reversed, 10);
    vxDrawColoredStrip3D(top, 4);
    vxDrawColoredStrip3D(topReversed, 4);
    if (!withBottom) return;
    vxDrawColoredStrip3D(bottom, 4);
    vxDrawColoredStrip3D(bottomReversed, 4);
}

void vxDrawPlainBox3D(float hx, float hy, float hz, uint32_t colour) {
    const bool translucent = (colour >> 24) != 0xFF;
    vxBeginPolygon3D(translucent ? 1 : 0);
    vxDrawColoredBox3D(-hx, -hy, -hz, hx, hy, hz, colour, true);
}

void vxDrawTexturedStrip3D(const VxTexturedVertex3D* vertices, int32_t n) {
    const int32_t count = static_cast<uint16_t>(n);
    if (!vertices || count <= 0) return;
    struct Out {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    std::vector<Out> out(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const VxTexturedVertex3D& v = vertices[i];
        out[static_cast<size_t>(i)] = {v.x, v.y, v.z, v.color, v.u, v.v};
    }
    vxWritePrimitive(kVxPrimStrip, out.data(), count, static_cast<int32_t>(sizeof(Out)));
}

void vxUnitMatrix() {
    if (vxCurrentMatrix()) vxIdentityMatrix(nullptr);
}

void vxDrawMeshList(const VxVector* position, const int32_t rotation[3], const VxVector* scale, const VxMeshList* list,
                    int32_t mode) {
    if (!list || !list->vertices || !position || !rotation || !scale) return;
    vxLoadPosMatrix(vxCurrentMatrix(), 0);
    vxSetShaderMode(1);
    vxSetShaderMode(5);
    vxport::SetRenderState(kRsZEnable, 1);
    vxport::SetRenderState(kRsZFunc, kCmpLess);
    vxport::SetRenderState(kRsZWriteEnable, 1);
    uint32_t alphaTest = 0;
    vxport::GetRenderState(kRsAlphaTestEnable, &alphaTest);
    vxport::SetRenderState(kRsAlphaTestEnable, 0);
    vxport::SetRenderState(kRsAlphaBlendEnable, 0);
    uint32_t first = 0;
    for (int32_t part = 0; part < list->partCount; ++part) {
        vxPushMatrix();
        vxTranslate(vxCurrentMatrix(), position->x, position->y, position->z);
        if (rotation[2]) vxRotateZ(vxCurrentMatrix(), rotation[2]);
        if (rotation[1]) vxRotateY(vxCurrentMatrix(), rotation[1]);
        if (rotation[0]) vxRotateX(vxCurrentMatrix(), rotation[0]);
        vxScale(nullptr, scale->x, scale->y, scale->z);
        vxLoadPosMatrix(vxCurrentMatrix(), 0);
        vxUseStandardDeclaration(kDeclFull);
        MeshListMaterial* material =
            list->materials && static_cast<uint32_t>(part) < list->materialCount ? list->materials[part] : nullptr;
        int32_t code = kVxPrimStrip;
        uint32_t count = list->vertexCount;
        if (mode == 0) {
            code = kVxPrimFan;
        } else if (mode == 1) {
            code = kVxPrimTriangles;
            count = material ? material->vertexCount : 0;
        }
        if (material && material->binding.texture) {
            ResetBinding(&material->binding);
            vxBindTexture(&material->binding, 0);
            vxport::SetPixelFloat(0, 0.0f);
            if (part == 2) vxLoadTexMatrix(0, &vxIdentityMatrix4x4, 2);
            else vxLoadTexMatrix(0, &vxMatrixMemory[14], 1);
        }
        const float lightMask[4] = {1.0f, 0.0f, 0.0f, 0.0f};
        vxSetChannelControl(0, 1.0f, 1.0f, 0.0f, lightMask, 1.0f, 1.0f);
        // Vertices: all of them for one part, else this part's run after the earlier parts'.
        const uint32_t start = list->partCount == 1 ? 0 : first;
        if (list->partCount != 1) count = material ? material->vertexCount : 0;
        if (start < list->vertexCount && count > list->vertexCount - start) count = list->vertexCount - start;
        if (start >= list->vertexCount) count = 0;
        std::vector<MeshListVertex> out(list->vertices + start, list->vertices + start + count);
        for (MeshListVertex& v : out) v.color = vxColorRgbaToArgb(v.color);
        vxWritePrimitive(code, out.data(), static_cast<int32_t>(count), static_cast<int32_t>(sizeof(MeshListVertex)));
        first += count;
        vxPopMatrix();
    }
    vxport::SetRenderState(kRsAlphaTestEnable, alphaTest);
}

void vxDrawTexturedRect(VxTexBinding* binding, float x, float y, float width, float height, float depth, float uLeft,
                        float vTop, float uRight, float vBottom, uint32_t color) {
    const float d = depth == 0.0f ? -1.0f : -(1.0f + depth) / depth;
    if (binding) {
        ResetBinding(binding);
        vxBindTexture(binding, 0);
    }
    vxport::SetPixelFloat(0, 0.0f);
    vxUseStandardDeclaration(kVxDeclTextured);
    const int32_t savedMode = CurrentShaderMode;
    vxSetShaderMode(0);
    const uint32_t c = vxColorRgbaToArgb(color);
    struct Out {
        float x, y, z;
        uint32_t color;
        float u, v;
    } const v[4] = {{x * d, y * d, d, c, uLeft, vTop},
                    {x * d, (y + height) * d, d, c, uLeft, vBottom},
                    {(x + width) * d, (y + height) * d, d, c, uRight, vBottom},
                    {(x + width) * d, y * d, d, c, uRight, vTop}};
    vxWritePrimitive(kVxPrimFan, v, 4, static_cast<int32_t>(sizeof(Out)));
    vxSetShaderMode(savedMode);
}

void vxDrawMotionBlendPreTransformed(const VxMotionBlend* blend, VxObject* object, float ratio) {
    vxDrawMotionBlend(blend, object, ratio,
                      [](void* model) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model)); });
}
