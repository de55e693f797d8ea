// The garden's chunk-model drawer and its effect layer.
//
// A model's vertex list is one vertex chunk (positions, optional normals and
// packed colours); its polygon list is walked here chunk by chunk: texture
// chunks bind textures, material chunks set the material colour, strip chunks
// are sent as one batch each, written straight from the model's arrays by
// index. The shader selectors (vertex register 155, pixel register 0) pick
// untextured colour (0 / 4), a texture by stored coordinates or by the texture
// matrix (1 / 0, 1 / 7) or a texture with the environment shine of stage 2
// (2 / 7).
#include "src/pomu/al_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "port/qtx_datadll.h"
#include "port/render/frame_end.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/pomu_mode.h"

uint32_t AL_EffectMode = 0;
bool AL_EffectOn = false;
uint32_t AL_EffectColour = 0xFFFFFFFFu;
float AL_DrawAlphaOffset = 0.0f;
AL_DrawCounters AL_DrawCount = {};

namespace {

// Vertex chunk types of the garden's models.
constexpr int kAldVertexPos = 34;
constexpr int kAldVertexPosColour = 35;
constexpr int kAldVertexPosNormal = 41;
constexpr int kAldVertexPosNormalColour = 42;

// Texture matrix ids of the drawer.
constexpr int kAldNormalMatrixId = 0;
constexpr int kAldEnvMatrixId = 57;

// Texture stage of the shine (stage 1 holds the palette of palettised textures).
constexpr int kAldShineStage = 2;

constexpr uint32_t kAldStripNoLight = 0x01;
constexpr uint32_t kAldStripDoubleSided = 0x10;
constexpr uint32_t kAldStripEnv = 0x40;

const uint32_t kAldColourTable[14] = {
    0,
    0xFF00FFFFu,  // 1 (255, 255, 0)
    0xFFFFFFFFu,  // 2 (255, 255, 255)
    0xFF006496u,  // 3 (150, 100, 0)
    0xFFFAD200u,  // 4 (0, 210, 250)
    0xFFE678FFu,  // 5 (255, 120, 230)
    0xFFFF463Cu,  // 6 (60, 70, 255)
    0xFF8C8C8Cu,  // 7 (140, 140, 140)
    0xFF009600u,  // 8 (0, 150, 0)
    0xFF0000FFu,  // 9 (255, 0, 0)
    0xFF00FFAAu,  // 10 (170, 255, 0)
    0xFFFF00B4u,  // 11 (180, 0, 255)
    0xFF007DFFu,  // 12 (255, 125, 0)
    0xFF373737u,  // 13 (55, 55, 55)
};
constexpr uint32_t kAldWhite = 0xFFFFFFFFu;

VxTexlist* gAldBodyTexlist = nullptr;
bool gAldComponentFlag = false;  // bit 14 of the drawn tree's root flags
bool gAldLastCulled = false;     // the last AL_DrawChunkModel refused a culled model

// The bound vertex arrays of the model being drawn.
struct AldArrays {
    const uint8_t* base = nullptr;
    int32_t stride = 0;
    int32_t count = 0;
    int32_t normalAt = -1;  // byte offset in a vertex, -1 none
    int32_t colourAt = -1;
    int type = 0;
};
AldArrays gAldArrays;

// The end of the data module image when p lies in it, else null (no bound).
const uint8_t* AldImageEnd(const void* p) {
    const DataModuleBytes span = DataModuleSpan(p);
    return span ? span.data + span.size : nullptr;
}

bool AldFits(const int16_t* p, size_t words, const uint8_t* end) {
    return !end || reinterpret_cast<const uint8_t*>(p + words) <= end;
}

void AldBindVertexArrays(const int32_t* vlist) {
    gAldArrays = AldArrays{};
    const uint8_t* end = AldImageEnd(vlist);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(vlist);
    if (end && bytes + 8 > end) return;
    uint16_t head[4];
    std::memcpy(head, bytes, sizeof head);
    const int type = head[0];
    AldArrays a;
    a.type = type;
    switch (type) {
        case kAldVertexPos: a.stride = 12; break;
        case kAldVertexPosColour:
            a.stride = 16;
            a.colourAt = 12;
            break;
        case kAldVertexPosNormal:
            a.stride = 24;
            a.normalAt = 12;
            break;
        case kAldVertexPosNormalColour:
            a.stride = 28;
            a.normalAt = 12;
            a.colourAt = 24;
            break;
        default: gAldArrays.type = type; return;  // no arrays
    }
    // The vertices read stay inside the chunk's own size and the image.
    const uint32_t size = head[1];
    size_t avail = size >= 1 ? (size - 1u) * 4u : 0u;
    if (end) avail = std::min(avail, static_cast<size_t>(end - (bytes + 8)));
    a.count = static_cast<int32_t>(std::min<size_t>(head[3], avail / static_cast<size_t>(a.stride)));
    a.base = bytes + 8;
    gAldArrays = a;
}

// ---- Vertex formats and stream writing ----

void AldSetFormat(bool normal, bool colour, bool uv) {
    for (int i = 0; i < kVxAttributeCount; ++i) vxAttributeTypes[i] = 0;
    auto set = [](int attr, int count, int type) {
        VxAttributeFormat& f = vxAttributeFormats[attr - 9];
        f.attribute = attr;
        f.countCode = count;
        f.typeCode = type;
        f.fractionBits = 0;
        vxAttributeTypes[attr - 9] = 1;
    };
    // The drawers send the model's floats as they are.
    set(kVxAttrPosition, 1, 4);
    if (normal) set(kVxAttrNormal, 0, 4);
    if (colour) set(kVxAttrColor0, 1, 5);
    if (uv) set(kVxAttrTexCoord0, 1, 4);
    VertexFormatDirty = 1;
    vxUpdateVertexDecl();
}

inline void AldPut(const void* src, int n) {
    std::memcpy(vxStream.buffer + vxStream.cursor, src, static_cast<size_t>(n));
    vxStream.cursor += n;
}

// Begins a strip of the signed length (a negative one is drawn with reversed
// winding). A reversed strip that opens a batch repeats its first vertex, so
// that its first triangle keeps an odd index; true when the writer must.
bool AldBeginStrip(int16_t len) {
    const int n = len < 0 ? -len : len;
    const bool lead = len < 0 && vxStream.count == 0;
    vxBeginStrip(lead ? -(n + 1) : len);
    return lead;
}

void AldAfterFirstVertex(int32_t slot, bool lead, int32_t stride) {
    if (slot)
        std::memcpy(vxStream.buffer + slot, vxStream.buffer + vxStream.cursor - stride, static_cast<size_t>(stride));
    if (lead) {
        std::memmove(vxStream.buffer + vxStream.cursor, vxStream.buffer + vxStream.cursor - stride,
                     static_cast<size_t>(stride));
        vxStream.cursor += stride;
    }
}

// One drawer per layout: kNormal, kColour and kUV are what is sent; `words`
// the words per vertex in the data (1 or 3). Strips of one chunk form one
// batch with one cull code.
template <bool kNormal, bool kColour, bool kUV>
void AldDrawStrips(const int16_t* chunk, int words, int cull) {
    const AldArrays& a = gAldArrays;
    if (!vxStream.buffer || !a.base) return;
    if (kNormal && a.normalAt < 0) return;
    if (kColour && a.colourAt < 0) return;
    const uint16_t size = static_cast<uint16_t>(chunk[1]);
    const int16_t* end = chunk + 2 + size;
    const int strips = static_cast<uint16_t>(chunk[2]) & 0x3FFF;
    AldSetFormat(kNormal, kColour, kUV);
    const int32_t stride = CurrentVertexDeclaration ? CurrentVertexDeclaration->vertexSize[0] : 0;
    if (stride <= 0) return;
    vxSetCullMode(cull);
    const int16_t* p = chunk + 3;
    bool any = false;
    for (int s = 0; s < strips && p < end; ++s) {
        const int16_t len = *p++;
        const int n = len < 0 ? -len : len;
        if (p + static_cast<ptrdiff_t>(n) * words > end) break;
        // A strip with an index past the vertex array is not drawn.
        bool valid = n > 0;
        for (int v = 0; v < n && valid; ++v)
            if (static_cast<uint16_t>(p[v * words]) >= a.count) valid = false;
        if (!valid) {
            p += static_cast<ptrdiff_t>(n) * words;
            continue;
        }
        vxStreamReserve((n + 5) * stride);
        const bool lead = AldBeginStrip(len);
        const int32_t slot = vxStream.joinSlot;
        for (int v = 0; v < n; ++v, p += words) {
            const uint8_t* vert = a.base + static_cast<size_t>(static_cast<uint16_t>(p[0])) * a.stride;
            AldPut(vert, 12);
            if (kNormal) AldPut(vert + a.normalAt, 12);
            if (kColour) {
                uint32_t c;
                std::memcpy(&c, vert + a.colourAt, 4);
                c = vxColorRgbaToArgb(c);
                AldPut(&c, 4);
            }
            if (kUV) {
                const float uv[2] = {static_cast<float>(p[1]) * (1.0f / 255.0f),
                                     static_cast<float>(p[2]) * (1.0f / 255.0f)};
                AldPut(uv, 8);
            }
            if (v == 0) AldAfterFirstVertex(slot, lead, stride);
        }
        AL_DrawCount.vertices += static_cast<uint64_t>(n);
        any = true;
    }
    vxEndPrimitive();
    if (any) ++AL_DrawCount.batches;
}

// Cull code of a strip chunk: none for double-sided strips, else the code of
// positive lengths (the stream reverses the negative ones).
int AldCull(uint32_t flags) { return (flags & kAldStripDoubleSided) ? 0 : 1; }

void AldDrawPN(const int16_t* chunk, int words, uint32_t flags) {
    AldDrawStrips<true, false, false>(chunk, words, AldCull(flags));
}
void AldDrawPC(const int16_t* chunk, uint32_t flags) { AldDrawStrips<false, true, false>(chunk, 1, AldCull(flags)); }
void AldDrawPNC(const int16_t* chunk, uint32_t flags) { AldDrawStrips<true, true, false>(chunk, 1, AldCull(flags)); }
void AldDrawPCT(const int16_t* chunk, uint32_t flags) { AldDrawStrips<false, true, true>(chunk, 3, AldCull(flags)); }
void AldDrawPNCT(const int16_t* chunk, uint32_t flags) { AldDrawStrips<true, true, true>(chunk, 3, AldCull(flags)); }
// Translucent strips go twice, back faces first; double-sided ones cull
// nothing only when opaque.
void AldDrawPNT(const int16_t* chunk, uint32_t flags) {
    if (AL_DrawAlphaOffset < 0.0f) {
        vxSetZModeTranslucent();
        AldDrawStrips<true, false, true>(chunk, 3, 2);
        AldDrawStrips<true, false, true>(chunk, 3, 1);
        return;
    }
    vxSetZModeAlphaTest();
    AldDrawStrips<true, false, true>(chunk, 3, AldCull(flags));
}
// Position and normal; the stored u, v skipped (coordinates from the matrix).
void AldDrawPNEnv(const int16_t* chunk, uint32_t flags) { AldDrawPN(chunk, 3, flags); }

// ---- Shader selection ----

void AldSlot0Reset() {
    vxport::SetTexCoordSource(0, 0);
    vxport::SetVertexFloat(140, 0.0f);
    if (vxShaderSet) vxport::SetVertexConstants(160, &vxShaderSet->texMatrices[0].m[0][0], 16);
}
void AldSlot1On() {
    vxport::SetTexCoordSource(1, 1);
    if (vxShaderSet) vxport::SetVertexConstants(164, &vxShaderSet->texMatrices[1].m[0][0], 16);
}
void AldSlotMatrix(int slot, int matrixId, int kind) {
    const VxMatrix4x4* m = vxMatrixOfId(matrixId);
    if (m) vxport::LoadTexMatrix(slot, m, kind);
}
void AldSlotIdentity(int slot) { vxport::LoadTexMatrix(slot, &vxIdentityMatrix4x4, 2); }

void AldSelectUntextured() {
    vxport::SetVertexFloat(155, 0.0f);
    vxSetShaderConstInt(0, 4);
}
void AldSelectTextured() {
    vxport::SetVertexFloat(155, 1.0f);
    vxSetShaderConstInt(0, 0);
    AldSlot0Reset();
}

void AldSetChannelsForFormat(uint32_t flags, int layout) {
    const float lit = (flags & kAldStripNoLight) ? 0.0f : 1.0f;
    const float light0[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    // Attenuation function 1 is the spot form (0.5 in the program's terms).
    switch (layout) {
        case kAldVertexPosColour:
            vxport::SetChannelControl(0, 0.0f, 1.0f, 0.0f, light0, 1.0f, 0.5f);
            vxport::SetChannelControl(2, 0.0f, 1.0f, 0.0f, light0, 0.0f, 0.5f);
            break;
        case kAldVertexPosNormal:
            vxport::SetChannelControl(0, lit, 1.0f, 1.0f, light0, 1.0f, 0.5f);
            vxport::SetChannelControl(2, 0.0f, 1.0f, 1.0f, light0, 0.0f, 0.5f);
            break;
        case kAldVertexPosNormalColour:
            vxport::SetChannelControl(0, lit, 1.0f, 0.0f, light0, 1.0f, 0.5f);
            vxport::SetChannelControl(2, 0.0f, 1.0f, 0.0f, light0, 0.0f, 0.5f);
            break;
        default: break;
    }
}

// ---- Chunks ----

void AldBindTexture(int number, uint32_t header, int stage) { vxBindChunkTextureStage(number, header, stage); }

uint8_t AldAlpha(uint16_t w1) {
    float a = static_cast<float>(w1 >> 8) + AL_DrawAlphaOffset * 255.0f;
    a = std::fmin(255.0f, std::fmax(0.0f, a));
    return static_cast<uint8_t>(a);
}

uint32_t AldColour(uint16_t w0, uint16_t w1) {
    return static_cast<uint32_t>(w1 & 0xFF) | (static_cast<uint32_t>(w0 >> 8) << 8) |
           (static_cast<uint32_t>(w0 & 0xFF) << 16) | (static_cast<uint32_t>(AldAlpha(w1)) << 24);
}

uint32_t gAldDiffuse = 0xFFFFFFFFu;
uint32_t gAldAmbient = 0xFFFFFFFFu;

void AldApplyMaterial(const int16_t* chunk) {
    const int bits = (static_cast<uint16_t>(chunk[0]) & 0xFF) - 16;
    const uint16_t n = static_cast<uint16_t>(chunk[1]);
    int at = 2;
    if ((bits & 1) && n >= 2) {
        gAldDiffuse = AldColour(static_cast<uint16_t>(chunk[at]), static_cast<uint16_t>(chunk[at + 1]));
        at += 2;
    }
    if ((bits & 2) && n >= at) {
        gAldAmbient = AldColour(static_cast<uint16_t>(chunk[at]), static_cast<uint16_t>(chunk[at + 1]));
    }
    vxSetChannelMaterialColor(4, gAldDiffuse);
}

void AldStripChunk(const int16_t* chunk, int layout) {
    const uint32_t header = static_cast<uint16_t>(chunk[0]);
    const int type = static_cast<int>(header & 0xFF);
    const uint32_t flags = header >> 8;
    AldSetChannelsForFormat(flags, layout);
    if (type == 64) {
        if (flags & kAldStripEnv) {
            AldSelectTextured();
            AldSlotMatrix(0, kAldEnvMatrixId, 1);
            AldDrawPN(chunk, 1, flags);
            return;
        }
        AldSelectUntextured();
        if (layout == kAldVertexPosColour) AldDrawPC(chunk, flags);
        else if (layout == kAldVertexPosNormal) AldDrawPN(chunk, 1, flags);
        else if (layout == kAldVertexPosNormalColour) AldDrawPNC(chunk, flags);
        return;
    }
    if ((type == 65 || type == 66) && !(flags & kAldStripEnv)) {
        AldSelectTextured();
        AldSlotIdentity(0);
        if (layout == kAldVertexPosColour) AldDrawPCT(chunk, flags);
        else if (layout == kAldVertexPosNormal) AldDrawPNT(chunk, flags);
        else if (layout == kAldVertexPosNormalColour) AldDrawPNCT(chunk, flags);
    }
}

void AldStripChunkEffect(const int16_t* chunk, int layout) {
    const uint32_t header = static_cast<uint16_t>(chunk[0]);
    const int type = static_cast<int>(header & 0xFF);
    const uint32_t flags = header >> 8;
    if (type == 64) {
        if (!(flags & kAldStripEnv)) AldStripChunk(chunk, layout);
        return;
    }
    if (type != 65 && type != 66) return;
    AldSetChannelsForFormat(flags, layout);
    const uint32_t m = AL_EffectMode;
    const bool flat = m & kAlEffectFlat, shine = m & kAlEffectShine, env = m & kAlEffectEnv;
    if (flat && env) {
        vxport::SetVertexFloat(155, 1.0f);
        vxSetShaderConstInt(0, 7);
        AldSlot0Reset();
        AldSlotMatrix(0, kAldEnvMatrixId, 1);
        AldDrawPNEnv(chunk, flags);
    } else if (flat) {
        vxport::SetVertexFloat(155, 0.0f);
        vxSetShaderConstInt(0, 4);
        AldDrawPNEnv(chunk, flags);
    } else if (shine && env) {
        vxport::SetVertexFloat(155, 2.0f);
        vxSetShaderConstInt(0, 0);
        AldSlot0Reset();
        vxSetShaderConstInt(0, 7);
        AldSlot1On();
        AldSlotIdentity(0);
        AldSlotMatrix(1, kAldEnvMatrixId, 1);
        AldDrawPNT(chunk, flags);
    } else if (shine) {
        // nothing drawn
    } else if (env) {
        vxport::SetVertexFloat(155, 1.0f);
        vxSetShaderConstInt(0, 0);
        AldSlot0Reset();
        AldSlotMatrix(0, kAldEnvMatrixId, 1);
        AldDrawPNEnv(chunk, flags);
    } else {
        vxport::SetVertexFloat(155, 1.0f);
        vxSetShaderConstInt(0, 0);
        AldSlot0Reset();
        AldSlotIdentity(0);
        AldDrawPNT(chunk, flags);
    }
}

// Walks the polygon list up to its end word. A vertex or volume chunk (types
// 32 to 63) has no place in a polygon list and stops the walk, as does the end
// of the data module image.
void AldWalkPolygons(const int16_t* plist, int layout, bool effect) {
    const uint8_t* end = AldImageEnd(plist);
    const int16_t* p = plist;
    for (;;) {
        if (!AldFits(p, 1, end)) return;
        const uint16_t h = static_cast<uint16_t>(p[0]);
        const int type = h & 0xFF;
        if (type == 255) return;
        if (type < 8) {
            p += 1;
            continue;
        }
        if (!AldFits(p, 2, end)) return;
        if (type < 16) {
            const bool skip = effect && (AL_EffectMode == 12 || (AL_EffectMode & kAlEffectFlat));
            if (type == 8 && !skip) AldBindTexture(static_cast<uint16_t>(p[1]) & 0x1FFF, h, 0);
            p += 2;
            continue;
        }
        if (type >= 32 && type < 64) return;
        const uint16_t n = static_cast<uint16_t>(p[1]);
        if (!AldFits(p, 2u + n, end)) return;
        if (type < 32) {
            if (!(effect && (AL_EffectMode & kAlEffectColour))) AldApplyMaterial(p);
        } else if (effect) {
            AldStripChunkEffect(p, layout);
        } else {
            AldStripChunk(p, layout);
        }
        p += 2 + n;
    }
}

// The normal matrix (transpose of the inverse of the current matrix's 3 x 3,
// translation 0) and the environment matrix made from it.
void AldStoreMatrices(bool env) {
    const VxMatrix& w = *vxMatrixStack.top;
    vxLoadPosMatrix(&w, kAldNormalMatrixId);
    const float a = w.m[0][0], b = w.m[0][1], c = w.m[0][2];
    const float d = w.m[1][0], e = w.m[1][1], f = w.m[1][2];
    const float g = w.m[2][0], h = w.m[2][1], i = w.m[2][2];
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    VxMatrix nrm{};
    if (det != 0.0f) {
        const float k = 1.0f / det;
        // Inverse transposed: the cofactor matrix over the determinant.
        nrm.m[0][0] = (e * i - f * h) * k;
        nrm.m[0][1] = -(d * i - f * g) * k;
        nrm.m[0][2] = (d * h - e * g) * k;
        nrm.m[1][0] = -(b * i - c * h) * k;
        nrm.m[1][1] = (a * i - c * g) * k;
        nrm.m[1][2] = -(a * h - b * g) * k;
        nrm.m[2][0] = (b * f - c * e) * k;
        nrm.m[2][1] = -(a * f - c * d) * k;
        nrm.m[2][2] = (a * e - b * d) * k;
    }
    vxStoreTexMatrix(&nrm, kAldNormalMatrixId);
    if (!env) return;
    VxMatrix m{};
    for (int col = 0; col < 3; ++col) {
        m.m[0][col] = -0.5f * nrm.m[0][col];
        m.m[1][col] = -0.5f * nrm.m[1][col];
    }
    m.m[0][3] = 0.5f;
    m.m[1][3] = 0.5f;
    m.m[2][3] = 1.0f;
    vxStoreTexMatrix(&m, kAldEnvMatrixId);
}

VxTexlist* AldBodyList() { return gAldBodyTexlist ? gAldBodyTexlist : GardenTexlist(1); }

void AldBindFirstTexture(const VxChunkModel* model) { AldBindTexture(AL_ChunkFirstTextureId(model), 0, 0); }

// The shine set-up of codes 27 to 53 and of a shiny creature: the body list
// current, the model's first texture, then the shine.
void AldShineBinds(const VxChunkModel* model) {
    if (VxTexlist* list = AldBodyList()) vxSetTexlist(list);
    AldBindFirstTexture(model);
    AldBindTexture(kAlShineTexture, 0, kAldShineStage);
}

void AldEffectOff() {
    AL_EffectOn = false;
    AL_EffectMode = 0;
}

// The selectors back to untextured colour after an entry point.
void AldEndDraw() {
    vxSetCullMode(0);
    AldEffectOff();
    vxport::SetVertexFloat(155, 0.0f);
    vxSetShaderConstInt(0, 4);
}

struct AldShaderModeScope {
    int32_t saved = CurrentShaderMode;
    AldShaderModeScope() { vxSetShaderMode(1); }
    ~AldShaderModeScope() { vxSetShaderMode(saved); }
};

void AldWalk(VxObject* node, VxTreeBudget& budget, int depth) {
    if (depth >= kVxTreeMaxDepth) return;
    for (; node && budget.Take(); node = node->sibling) {
        const uint32_t f = node->flags;
        if ((f & kVxNodeNoTransform) == kVxNodeNoTransform) {
            bool culled = false;
            if (!(f & kVxNodeNoDraw) && node->chunkModel()) {
                AL_DrawChunkModel(node->chunkModel());
                culled = gAldLastCulled;
            }
            // Flag 0x100: the children of a culled model are not drawn either.
            if (!(f & kVxNodeNoChildren) && !((f & kVxNodeHideOnCull) && culled))
                AldWalk(node->child, budget, depth + 1);
            continue;
        }
        const bool pushed = vxPushMatrix() != 0;
        VxMatrix keep;
        if (!pushed) keep = *vxMatrixStack.top;
        if (!(f & kVxNodeNoTranslate)) vxTranslate(vxMatrixStack.top, node->pos[0], node->pos[1], node->pos[2]);
        if (!(f & kVxNodeNoRotate)) {
            if (f & kVxNodeQuaternion) {
                const VxVector xyz{node->quat[0], node->quat[1], node->quat[2]};
                vxRotateQuaternion(&xyz, node->quatW());
            } else {
                const VxAngle3 a{node->ang[0], node->ang[1], node->ang[2]};
                vxRotateAngle3(&a, static_cast<int>(f & kVxNodeRotateYXZ));
            }
        }
        if (!(f & kVxNodeNoScale)) vxScaleTop(node->scl[0], node->scl[1], node->scl[2]);
        if (!(f & kVxNodeNoDraw) && node->chunkModel()) AL_DrawChunkModel(node->chunkModel());
        if (!(f & kVxNodeNoChildren)) AldWalk(node->child, budget, depth + 1);
        if (pushed) vxPopMatrix();
        else *vxMatrixStack.top = keep;
    }
}

int AldMotionModel(void* model) { return AL_DrawChunkModel(static_cast<VxChunkModel*>(model)); }

// The garden's rotation sampler in both motion slots for one draw.
struct AldRotationSamplerScope {
    VxAngle3KeyEval saved[2] = {MotionRotationSamplers[0], MotionRotationSamplers[1]};
    AldRotationSamplerScope() { MotionRotationSamplers[0] = MotionRotationSamplers[1] = AL_SampleRotation; }
    ~AldRotationSamplerScope() {
        MotionRotationSamplers[0] = saved[0];
        MotionRotationSamplers[1] = saved[1];
    }
};

}  // namespace

uint32_t AL_EffectTableColour(int index) { return (index >= 1 && index <= 13) ? kAldColourTable[index] : 0u; }

void AL_SetBodyTexlist(VxTexlist* list) { gAldBodyTexlist = list; }
VxTexlist* AL_BodyTexlist() { return AldBodyList(); }

void AL_ResetRenderState() {
    // The format table of the garden's vertices: positions and normals as
    // floats, or as 16-bit values with 9 fraction bits for trees that say so.
    for (int i = 0; i < kVxAttributeCount; ++i) vxAttributeTypes[i] = 0;
    auto set = [](int attr, int count, int type, uint8_t fraction) {
        VxAttributeFormat& f = vxAttributeFormats[attr - 9];
        f.attribute = attr;
        f.countCode = count;
        f.typeCode = type;
        f.fractionBits = fraction;
    };
    const int posType = gAldComponentFlag ? 3 : 4;
    const uint8_t posFraction = gAldComponentFlag ? 9 : 0;
    set(kVxAttrPosition, 1, posType, posFraction);
    set(kVxAttrNormal, 0, posType, posFraction);
    set(kVxAttrColor0, 1, 5, 0);
    set(kVxAttrTexCoord0, 1, 3, 8);
    set(kVxAttrTexCoord0 + 1, 1, 3, 8);
    VertexFormatDirty = 1;
    if (AL_EffectOn && (AL_EffectMode & kAlEffectColour)) vxSetChannelMaterialColor(4, AL_EffectColour);
    vxSetZModeAlphaTest();
    vxSetBlendFactors(4, 5, 1);
}

void AL_SetColourEffect(VxChunkModel* model, int code) {
    if (code < 0 || code > kAlColourCodeMax) return;
    if (code == 0) {
        AldEffectOff();
        return;
    }
    AL_EffectOn = true;
    if (code <= 13) {
        AL_EffectMode = 9;
        AL_EffectColour = kAldColourTable[code];
    } else if (code <= 26) {
        AL_EffectMode = 8;
        AL_EffectColour = kAldColourTable[code - 13];
        AldBindFirstTexture(model);
    } else if (code == 27) {
        AL_EffectMode = 6;
        AldShineBinds(model);
    } else if (code <= 40) {
        AL_EffectMode = 15;
        AL_EffectColour = kAldColourTable[code - 27];
        AldShineBinds(model);
    } else if (code <= 53) {
        AL_EffectMode = 14;
        AL_EffectColour = kAldColourTable[code - 40];
        AldShineBinds(model);
    } else {
        AL_EffectMode = 4;
        AL_EffectColour = kAldWhite;
        if (VxTexlist* list = AldBodyList()) vxSetTexlist(list);
        AldBindTexture(code - 36, 0, 0);
    }
}

void AL_SetPartEffect(int jewel, int colour, int shiny, int flat, VxChunkModel* model) {
    if (!model) return;
    // The bytes come from the save: a jewel or colour past its table sets nothing.
    if (jewel < 0 || jewel > kAlJewelMax || colour < 0 || colour > kAlPartColourMax) return;
    uint32_t m = 0;
    if (shiny) {
        AldShineBinds(model);
        m = 6;
    } else if (jewel > 0) {
        AL_EffectColour = kAldWhite;
        if (VxTexlist* list = AldBodyList()) vxSetTexlist(list);
        AldBindTexture(jewel + kAlJewelTextureBase, 0, 0);
        m = 12;
    }
    if (jewel == 0) {
        if (colour > 0) {
            AL_EffectColour = kAldColourTable[colour];
            m |= kAlEffectColour;
        }
        if (flat) m |= kAlEffectFlat;
        else AldBindFirstTexture(model);
    }
    AL_EffectOn = m != 0;
    AL_EffectMode = m;
}

int AL_DrawChunkModel(VxChunkModel* model) {
    gAldLastCulled = false;
    if (!model) return 0;
    if ((VxDrawFlags & kVxDrawCull) && model->r > 0.0f && vxIsModelCulled(model)) {
        gAldLastCulled = true;
        return 0;
    }
    const int32_t* vlist = model->vlist;
    if (!vlist) return 0;
    AldBindVertexArrays(vlist);
    const int16_t* plist = model->plist;
    if (!plist) return 0;
    AldStoreMatrices(AL_EffectOn || (AL_EffectMode & kAlEffectEnv));
    AldWalkPolygons(plist, gAldArrays.type, AL_EffectOn);
    ++AL_DrawCount.models;
    return 1;
}

void AL_DrawObjectTree(VxObject* tree) {
    VxTreeBudget budget;
    AldWalk(tree, budget, 0);
}

void AL_DrawCreatureModel(VxChunkModel* model, int code) {
    AldShaderModeScope mode;
    AL_SetColourEffect(model, code);
    gAldComponentFlag = false;
    AL_ResetRenderState();
    AL_DrawChunkModel(model);
    AldEndDraw();
}

void AL_DrawObjectWithColour(int code, VxObject* tree) {
    if (!tree) return;
    AldShaderModeScope mode;
    if (tree->chunkModel()) AL_SetColourEffect(tree->chunkModel(), code);
    gAldComponentFlag = (tree->flags & 0x4000u) != 0;
    AL_ResetRenderState();
    AL_DrawObjectTree(tree);
    AldEndDraw();
}

void AL_DrawMotionWithColour(int code, VxObject* tree, const VxMotion* motion, float frame) {
    if (!tree) return;
    AldShaderModeScope mode;
    VxChunkModel* model = tree->chunkModel();
    if (!model && tree->child) model = tree->child->chunkModel();
    if (model) AL_SetColourEffect(model, code);
    gAldComponentFlag = (tree->flags & 0x4000u) != 0;
    AL_DrawMotionObject(tree, motion, frame);
    AldEndDraw();
}

void AL_DrawChunkModelPlain(VxChunkModel* model) {
    AldShaderModeScope mode;
    AldEffectOff();
    gAldComponentFlag = false;
    AL_ResetRenderState();
    AL_DrawChunkModel(model);
    AldEndDraw();
}

void AL_DrawObjectTreePlain(VxObject* tree) {
    if (!tree) return;
    AldShaderModeScope mode;
    AldEffectOff();
    gAldComponentFlag = (tree->flags & 0x4000u) != 0;
    AL_ResetRenderState();
    AL_DrawObjectTree(tree);
    AldEndDraw();
}

void AL_DrawMotionObject(VxObject* tree, const VxMotion* motion, float frame) {
    if (!tree) return;
    AL_ResetRenderState();
    vxCurrentMotionSlot = &vxMainMotionSlot;
    vxSetMotion(motion, frame);
    vxSetMotionModelCallback(AldMotionModel);
    vxDrawMotionTree(tree);
    vxSetMotionModelCallback(nullptr);
    vxSetCullMode(0);
}

void AL_DrawMotionObjectStd(VxObject* tree, const VxMotion* motion, float frame) {
    if (!tree) return;
    AldRotationSamplerScope sampler;
    vxResetChunkDrawState();
    vxDrawMotion(motion, tree, frame);
}

void AL_DrawBlendedMotionObject(const AL_MotionPair* pair, VxObject* tree, float blend) {
    if (!pair || !tree) return;
    AldRotationSamplerScope sampler;
    const VxMotionBlend b{pair->motionA, pair->motionB, pair->frameA, pair->frameB};
    vxDrawMotionBlend(&b, tree, blend, vxChunkNodeCallback);
}

int AL_ChunkFirstTextureId(const VxChunkModel* model) {
    if (!model) return 0;
    const int16_t* p = model->plist;
    if (!p) return 0;
    const uint8_t* end = AldImageEnd(p);
    for (;;) {
        if (!AldFits(p, 1, end)) return 0;
        const uint16_t h = static_cast<uint16_t>(p[0]);
        const int type = h & 0xFF;
        if (type == 255) return 0;
        if (type < 8) {
            p += 1;
            continue;
        }
        if (!AldFits(p, 2, end)) return 0;
        if (type == 8) return static_cast<uint16_t>(p[1]) & 0x1FFF;
        if (type < 16) {
            p += 2;
            continue;
        }
        if (type < 32) {
            static const uint8_t kWords[16] = {2, 4, 4, 6, 4, 6, 6, 8, 2, 2, 2, 2, 2, 2, 2, 2};
            p += kWords[type - 16];
            continue;
        }
        if (type < 64) return 0;  // not a polygon chunk: the walk ends
        p += 2 + static_cast<uint16_t>(p[1]);
    }
}
