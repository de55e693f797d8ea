// Mesh model drawing: material parameters through a per-type cache, depth
// mode choice, and the display lists of the opaque and translucent meshes.
#include "port/vx_mesh.h"

#include <cmath>

#include "port/render/shader_set.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"

uint8_t VxMeshPassMask = 3;
uint8_t VxMeshTranslucentVertexColor = 0;
VxMeshHooks VxMeshMaterialHooks;

namespace {

uint32_t gLast[kVxMeshParamTypes];
uint32_t gDirty[kVxMeshParamTypes];
uint32_t gRecordedFlags = 0;
uint32_t gBlendWord = 0;

// Mesh attribute numbers to vertex attributes (0: none).
int MapAttribute(uint32_t n) {
    if (n >= 1 && n <= 12) return 8 + static_cast<int>(n);
    return 0;
}

const int kTableA[9] = {0, 1, 0, 1, 2, 0, 1, 0, 1};
const int kTableB[11] = {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 5};
const int kStageMap[9] = {0, 1, 2, 3, 4, 5, 6, 7, 255};
int Table9(uint32_t i) { return i < 8 ? static_cast<int>(i) : 255; }

void Lighting(uint32_t d, uint32_t change) {
    const bool hooks = (VxDrawFlags & kVxDrawMaterialHooks) != 0;
    const int offset = hooks ? VxMeshMaterialHooks.channelOffset : 0;
    if (change & 0x1903) {
        const int channels = static_cast<int>(d & 3);
        for (int n = 0; n < channels; ++n) {
            const int lit = (d & 0x100) ? 0 : 1;
            const int amb = (d >> 12) & 1, mat = (d >> 11) & 1;
            if (hooks && VxMeshMaterialHooks.channel) {
                VxMeshMaterialHooks.channel(n + offset, lit, amb, mat, VxActiveLightMask, 2, VxLightAttenCode);
                VxMeshMaterialHooks.channel(n + 2 + offset, 0, amb, mat, VxActiveLightMask, 2, VxLightAttenCode);
            } else {
                vxSetLightingChannel(n, lit, amb, mat, VxActiveLightMask, 2, VxLightAttenCode);
                vxSetLightingChannel(n + 2, 0, amb, mat, VxActiveLightMask, 2, VxLightAttenCode);
            }
        }
    }
    if (change & 0xF0) {
        const int count = static_cast<int>((d >> 4) & 0xF);
        if (hooks && VxMeshMaterialHooks.texCoordCount) VxMeshMaterialHooks.texCoordCount(count);
        else vxport::SetVertexFloat(155, static_cast<float>(count));
        gDirty[10] = 0xFFFFFFFFu;
    }
    if (change & 0xF0000) gDirty[9] = 0xFFFFFFFFu;
}

void MaterialColor(uint32_t d) {
    float c[4] = {static_cast<float>(d >> 24) / 255.0f, static_cast<float>((d >> 16) & 0xFF) / 255.0f,
                  static_cast<float>((d >> 8) & 0xFF) / 255.0f, static_cast<float>(d & 0xFF) / 255.0f};
    const float over[4] = {VxColorOverride[1], VxColorOverride[2], VxColorOverride[3], VxColorOverride[0]};
    if (VxDrawFlags & kVxDrawColorReplace) {
        for (int i = 0; i < 4; ++i) c[i] = over[i];
    } else if (VxDrawFlags & kVxDrawColorAdd) {
        for (int i = 0; i < 4; ++i) c[i] = c[i] + over[i];
    }
    uint32_t packed = 0;
    for (int i = 0; i < 4; ++i) {
        const float v = std::fmin(1.0f, std::fmax(0.0f, c[i]));
        packed |= (static_cast<uint32_t>(v * 255.0f) & 0xFFu) << (8 * i);
    }
    vxSetChannelMaterialColor(4, packed);
}

void Texture(uint32_t d) {
    const int number = static_cast<int>(d & 0x1FFF);
    const int wrapS = static_cast<int>((d >> 18) & 3), wrapT = static_cast<int>((d >> 16) & 3);
    const int stage = kStageMap[(d >> 13) & 3];
    const VxTexlist* list = vxRenderState ? vxRenderState->texlist : nullptr;
    if (!list || !list->textures || static_cast<uint32_t>(number) >= list->count) return;
    const VxTexTableEntry* entry = vxBindableEntry(list->textures[number]);
    if (!entry || !entry->info || !entry->info->desc.texture) return;
    const VxTexDescriptor* desc = &entry->info->desc;
    VxChunkTexture = desc;
    const int mip = (desc->flags & kVxTexMipmapped) ? 1 : 0;
    const int palette = (desc->flags & kVxTexPalettised) ? entry->palette : -1;
    vxBindTextureParams(desc->texture, wrapS, wrapT, 1, 1, mip, palette, stage);
}

void TextureStage(uint32_t d) {
    if ((VxDrawFlags & kVxDrawMaterialHooks) && VxMeshMaterialHooks.stage) {
        VxMeshMaterialHooks.stage(d);
        return;
    }
    const int stage = static_cast<int>((d >> 12) & 0xF);
    const int map = Table9((d >> 8) & 0xF);
    const int coord = Table9((d >> 4) & 0xF);
    if (stage < 8) vxport::SetPixelFloat(stage, coord == 255 ? 4.0f : 0.0f);
    if (map != 255 && stage < 8) {
        vxport::SetTexCoordSource(stage, map);
        if (vxShaderSet) {
            vxport::SetVertexConstants(160 + 4 * stage, &vxShaderSet->texMatrices[stage].m[0][0], 16);
            vxport::SetPixelConstants(160 + 4 * stage, &vxShaderSet->texMatrices[stage].m[0][0], 16);
        }
    }
}

void TexGen(uint32_t d) {
    if ((VxDrawFlags & kVxDrawMaterialHooks) && VxMeshMaterialHooks.texGen) {
        VxMeshMaterialHooks.texGen(d);
        return;
    }
    const int id = 30 + 3 * static_cast<int>(d & 0xF);
    const int kind = static_cast<int>((d >> 4) & 0xFF);
    if (kind == 0 || kind == 1 || kind == 4) vxSetTexCoordGen(kind, 0, id);
}

void Handle(int type, uint32_t d, uint32_t change) {
    switch (type) {
        case 0: {
            const int attr = MapAttribute((d >> 16) & 0xFF);
            if (!attr) break;
            VxAttributeFormat& f = vxAttributeFormats[attr - 9];
            const uint32_t a = (d >> 12) & 0xF, b = (d >> 8) & 0xF;
            f.attribute = attr;
            f.countCode = a < 9 ? kTableA[a] : 0;
            f.typeCode = b < 11 ? kTableB[b] : 0;
            f.fractionBits = static_cast<uint8_t>(d & 0xFF);
            VertexFormatDirty = 1;
            break;
        }
        case 1:
            for (int i = 0; i < kVxAttributeCount; ++i) vxAttributeTypes[i] = 0;
            vxAttributeTypes[kVxAttrPosition - 9] = static_cast<int32_t>((d >> 2) & 3);
            vxAttributeTypes[kVxAttrNormal - 9] = static_cast<int32_t>((d >> 4) & 3);
            vxAttributeTypes[kVxAttrColor0 - 9] = static_cast<int32_t>((d >> 6) & 3);
            vxAttributeTypes[kVxAttrTexCoord0 - 9] = static_cast<int32_t>((d >> 10) & 3);
            VertexFormatDirty = 1;
            break;
        case 2: Lighting(d, change); break;
        case 4:
            gBlendWord = d;
            vxSetBlendFactors(static_cast<int>((d >> 11) & 7), static_cast<int>((d >> 8) & 7),
                              static_cast<int>((d >> 14) & 3));
            break;
        case 5: MaterialColor(d); break;
        case 6: VxMeshMaterialHooks.color[0] = d; break;
        case 7: VxMeshMaterialHooks.color[1] = d; break;
        case 8: Texture(d); break;
        case 9: TextureStage(d); break;
        case 10: TexGen(d); break;
        default: break;
    }
}

void ApplyParams(const VxMesh& mesh) {
    if (mesh.params)
        for (uint32_t i = 0; i < mesh.paramCount; ++i) vxApplyMeshParam(mesh.params[i]);
    PointLightMaterialSetUp();
}

}  // namespace

void vxApplyMeshParam(const VxMeshParam& param) {
    const int type = param.type;
    if (type >= kVxMeshParamTypes) return;
    const uint32_t change = (gLast[type] ^ param.data) | gDirty[type];
    if (!change) return;
    gLast[type] = param.data;
    gDirty[type] = 0;
    Handle(type, param.data, change);
}

void vxResetMeshDrawState() {
    for (int i = 0; i < kVxMeshParamTypes; ++i) {
        gLast[i] = 0;
        gDirty[i] = 0xFFFFFFFFu;
    }
    gRecordedFlags = VxDrawFlags;
    // Every parameter applies again after the reset, the texture too.
    VxChunkTexture = nullptr;
    vxport::SetShaderMode(1);
}

int vxDrawMeshLists(VxMeshModel* model) {
    if (!model) return 0;
    if ((VxDrawFlags ^ gRecordedFlags) & kVxDrawMaterialHooks) {
        gDirty[2] |= 0xF00F3;
        gRecordedFlags = VxDrawFlags;
        gDirty[9] = gDirty[10] = 0xFFFFFFFFu;
    }
    if (model->attrs) {
        for (VxMeshAttr* a = model->attrs; a->attr != kVxMeshAttrEnd; ++a) {
            const int attr = MapAttribute(a->attr);
            if (!attr) continue;
            vxVertexArrays[attr - 9] = {static_cast<const uint8_t*>(a->data), a->compSize, a->arraySize};
            if (a->attr == kVxMeshAttrColor0) {
                if (!(a->flags & kVxMeshAttrScanned) && a->data) {
                    const uint8_t* c = static_cast<const uint8_t*>(a->data);
                    for (uint32_t i = 0; i < a->arraySize / 4u; ++i) {
                        if (c[4 * i + 3] != 0xFF) {
                            a->flags |= kVxMeshAttrTranslucent;
                            break;
                        }
                    }
                    a->flags |= kVxMeshAttrScanned;
                }
                if (a->flags & kVxMeshAttrTranslucent) VxMeshTranslucentVertexColor = 1;
            }
        }
    }
    if ((VxMeshPassMask & 1) && model->opaque) {
        for (int i = 0; i < model->opaqueCount; ++i) {
            const VxMesh& m = model->opaque[i];
            ApplyParams(m);
            vxSetZModeOpaque();
            vxUpdateVertexDecl();
            vxDrawDisplayList(m.dlist, m.dlistSize);
        }
    }
    if ((VxMeshPassMask & 2) && model->translucent) {
        for (int i = 0; i < model->translucentCount; ++i) {
            const VxMesh& m = model->translucent[i];
            ApplyParams(m);
            const uint32_t src = (gBlendWord >> 11) & 7, dst = (gBlendWord >> 8) & 7;
            if (src == 1 || dst == 1 || !VxChunkTexture || (VxChunkTexture->sourceFormat & 0xFF) != 14)
                vxSetZModeTranslucent();
            else vxSetZModeAlphaTest();
            vxUpdateVertexDecl();
            vxDrawDisplayList(m.dlist, m.dlistSize);
        }
    }
    return 0;
}

int vxDrawMeshModel(VxMeshModel* model) {
    if (!model) return 0;
    if ((VxDrawFlags & kVxDrawCull) && model->r > 0.0f && vxIsMeshModelCulled(model)) return 1;
    vxLoadPosMatrix(vxMatrixStack.top, 0);
    VxMatrix env;
    vxEnvMapMatrixFor(vxMatrixStack.top, &env);
    vxMatrixTo4x4(&env, &vxMatrixMemory[14]);
    VxDrawFlags &= ~kVxDrawEnvMatrixSet;
    vxResetMeshDrawState();
    return vxDrawMeshLists(model);
}
