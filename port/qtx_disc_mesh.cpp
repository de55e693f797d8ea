// The flat disc mesh: see qtx_disc_mesh.h.
#include "port/qtx_disc_mesh.h"

#include <cmath>
#include <new>
#include <vector>

#include "port/render/frame_end.h"
#include "port/render/shader_set.h"
#include "port/render/vertex_stream.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"

namespace {

// The mesh and its vertices in one block.
struct DiscBlock {
    VxMeshList list;
    MeshListVertex vertices[kQtxDiscSegments + 2];
};

}  // namespace

VxMeshList* QTX_MakeDiscMesh() {
    auto* block = new (std::nothrow) DiscBlock{};
    if (block == nullptr) return nullptr;
    auto put = [block](int i, float x, float z) {
        MeshListVertex& v = block->vertices[i];
        v.pos[0] = x;
        v.pos[1] = 0.0f;
        v.pos[2] = z;
        v.nrm[0] = 0.0f;
        v.nrm[1] = 1.0f;
        v.nrm[2] = 0.0f;
        v.color = 0xFFFFFFFFu;
        v.u = 0.5f + 0.5f * x;
        v.v = 0.5f + 0.5f * z;
    };
    put(0, 0.0f, 0.0f);
    for (int i = 0; i <= kQtxDiscSegments; ++i) {
        const float a = 6.2831853f * float(i % kQtxDiscSegments) / float(kQtxDiscSegments);
        put(i + 1, std::cos(a), std::sin(a));
    }
    block->list.partCount = 1;
    block->list.vertices = block->vertices;
    block->list.vertexCount = kQtxDiscSegments + 2;
    block->list.materials = nullptr;
    block->list.materialCount = 0;
    return &block->list;
}

void QTX_FreeDiscMesh(VxMeshList* mesh) {
    // The list is the block's first member.
    delete reinterpret_cast<DiscBlock*>(mesh);
}

void vxDrawMeshAt(const VxVector* position, const int32_t angles[3], const VxVector* scale, const VxMeshList* mesh) {
    if (mesh == nullptr || mesh->vertices == nullptr || position == nullptr || angles == nullptr || scale == nullptr)
        return;
    if (!vxPushMatrix()) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, position->x, position->y, position->z);
    if (angles[2] != 0) vxRotateZ(m, angles[2]);
    if (angles[1] != 0) vxRotateY(m, angles[1]);
    if (angles[0] != 0) vxRotateX(m, angles[0]);
    vxScale(m, scale->x, scale->y, scale->z);
    vxLoadPosMatrix(m, 0);
    const float mask[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    vxSetChannelControl(0, 0.0f, 0.0f, 0.0f, mask, 0.0f, 1.0f);
    vxSetChannelControl(2, 0.0f, 0.0f, 0.0f, mask, 0.0f, 1.0f);
    VxTexBinding binding{};
    const bool textured = vxGetCurrentTextureBinding(&binding);
    if (textured) vxBindTexture(&binding, 0);
    vxport::SetVertexFloat(155, 0.0f);
    // Pixel selector 0: the texel times the colour; 5: the colour alone.
    vxport::SetPixelFloat(0, textured ? 0.0f : 5.0f);
    vxApplyRenderStateBlend(0);
    vxSetZModeOpaque();
    vxUseStandardDeclaration(kVxDeclTextured);
    vxSetShaderMode(1);
    struct Out {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    std::vector<Out> out(mesh->vertexCount);
    for (uint32_t i = 0; i < mesh->vertexCount; ++i) {
        const MeshListVertex& v = mesh->vertices[i];
        out[i] = {v.pos[0], v.pos[1], v.pos[2], vxColorRgbaToArgb(v.color), v.u, v.v};
    }
    // Both windings: seen from above or below.
    vxWritePrimitive(kVxPrimFan, out.data(), int32_t(out.size()), int32_t(sizeof(Out)));
    std::vector<Out> reversed(out.size());
    if (!out.empty()) {
        reversed[0] = out[0];
        for (size_t i = 1; i < out.size(); ++i) reversed[i] = out[out.size() - i];
    }
    vxWritePrimitive(kVxPrimFan, reversed.data(), int32_t(reversed.size()), int32_t(sizeof(Out)));
    vxPopMatrix();
}
