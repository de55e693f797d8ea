// Chunk model interpretation: vertex chunks into the work buffer, polygon
// chunks into render state and batched triangle strips.
#include "port/vx_chunk.h"

#include <cmath>
#include <cstring>

#include "port/render/frame_end.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/render/vertex_stream.h"
#include "port/vx_dlist.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"

namespace {
VxWorkVertex gWorkVertices[kVxWorkVertexCount];
bool gWorldPath = false;

// Open multi-texture group.
struct Group {
    bool open = false;
    int need = 0;  // chunks in the group
    int held = 0;
    int stage = 0;  // next texture stage
    uint32_t firstHeader = 0;
    const int16_t* chunks[4] = {};
    const int16_t* last = nullptr;
    int lastType = 0;
};
Group gGroup;
uint32_t gActiveSlots[(kVxCachedListSlots + 31) / 32];
}  // namespace

VxWorkVertex* vxWorkVertices = gWorkVertices;
uint32_t VxStripFlagAndMask = 0xFFFFFFFFu;
uint32_t VxStripFlagOrMask = 0;
float VxColorOverride[4] = {255.0f, 0.0f, 0.0f, 0.0f};
uint8_t VxForceBlend = 0;
uint8_t VxForceDestBlend = 0;
uint8_t VxZModeLock = 0;
int VxEnvStripPixelFlag = 0;
void (*VxChannelHook)(int) = nullptr;
int32_t VxChunkShaderMode = 0;

uint8_t VxVertexFormatBits = 0;
uint32_t VxChunkBlendWord = 0;
uint32_t VxChunkDirty = 0xFFFFFFFFu;
uint32_t VxLastStripFlags = 0;
const VxTexDescriptor* VxChunkTexture = nullptr;
int16_t* VxCachedLists[kVxCachedListSlots];
int VxCachedListCount = 0;
int VxZMode = kVxZModeNone;

void vxSetChunkWorldPath(bool on) { gWorldPath = on; }
bool vxChunkWorldPath() { return gWorldPath; }

uint32_t vxFloatColorToPacked(float value) {
    if (!std::isfinite(value)) return 0;
    const double t = std::trunc(static_cast<double>(value));
    if (t >= 9223372036854775808.0 || t < -9223372036854775808.0) return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(t)));
}

// ---------------------------------------------------------------- depth modes

namespace {
void ApplyZMode(int mode) {
    using namespace Ostrel::RenderCore;
    switch (mode) {
        case kVxZModeOpaque:
            vxport::SetRenderState(kRsZEnable, 1);
            vxport::SetRenderState(kRsZFunc, kCmpLess);
            vxport::SetRenderState(kRsZWriteEnable, 1);
            break;
        case kVxZModeAlphaTest:
            vxport::SetRenderState(kRsAlphaTestEnable, 1);
            vxport::SetRenderState(kRsAlphaFunc, kCmpGreater);
            vxport::SetRenderState(kRsAlphaRef, 64);
            vxport::SetRenderState(kRsZEnable, 1);
            vxport::SetRenderState(kRsZFunc, kCmpLess);
            vxport::SetRenderState(kRsZWriteEnable, 1);
            break;
        case kVxZModeTranslucent:
            vxport::SetRenderState(kRsAlphaTestEnable, 0);
            vxport::SetRenderState(kRsZEnable, 1);
            vxport::SetRenderState(kRsZFunc, kCmpLessEqual);
            vxport::SetRenderState(kRsZWriteEnable, 0);
            break;
        default: break;
    }
}
void SetZMode(int mode) {
    if (VxZModeLock == 1 || VxZMode == mode) return;
    VxZMode = mode;
    ApplyZMode(mode);
}
}  // namespace

void vxSetZModeOpaque() { SetZMode(kVxZModeOpaque); }
void vxSetZModeAlphaTest() { SetZMode(kVxZModeAlphaTest); }
void vxSetZModeTranslucent() { SetZMode(kVxZModeTranslucent); }
void vxReapplyZMode() {
    if (VxZModeLock == 1) return;
    const int mode = VxZMode;
    VxZMode = kVxZModeNone;
    SetZMode(mode);
}

// ---------------------------------------------------------------- texturing

void vxTexturingOff() {
    vxport::SetVertexFloat(155, 0.0f);
    vxport::SetPixelFloat(0, 4.0f);
}

void vxTexturingOn() {
    vxport::SetVertexFloat(155, 1.0f);
    vxport::SetPixelFloat(0, 0.0f);
    vxport::SetTexCoordSource(0, 0);
}

void vxTexturingOnStages(int n) {
    vxport::SetVertexFloat(155, static_cast<float>(n + 1));
    vxport::SetPixelFloat(0, 0.0f);
    for (int i = 1; i <= n; ++i) vxport::SetPixelFloat(i, 1.0f);
    for (int i = 0; i <= n && i < 8; ++i) {
        vxport::SetTexCoordSource(i, i);
        if (vxShaderSet) {
            vxport::SetVertexConstants(160 + 4 * i, &vxShaderSet->texMatrices[i].m[0][0], 16);
            vxport::SetPixelConstants(160 + 4 * i, &vxShaderSet->texMatrices[i].m[0][0], 16);
        }
    }
}

// ---------------------------------------------------------------- textures

void vxBindChunkTextureStage(int number, uint32_t header, int stage) {
    const VxTexlist* list = vxRenderState ? vxRenderState->texlist : nullptr;
    if (!list || !list->textures || number < 0 || static_cast<uint32_t>(number) >= list->count) return;
    const VxTexTableEntry* entry = vxBindableEntry(list->textures[number]);
    if (!entry || !entry->info || !entry->info->desc.texture) return;
    const VxTexDescriptor* desc = &entry->info->desc;
    const int wrapS = (header & 0x2000) ? kVxWrapClamp : (header & 0x8000) ? kVxWrapMirror : kVxWrapRepeat;
    const int wrapT = (header & 0x1000) ? kVxWrapClamp : (header & 0x4000) ? kVxWrapMirror : kVxWrapRepeat;
    const int mip = (desc->flags & kVxTexMipmapped) ? 1 : 0;
    const int palette = (stage == 0 && (desc->flags & kVxTexPalettised)) ? entry->palette : -1;
    VxChunkTexture = desc;
    vxBindTextureParams(desc->texture, wrapS, wrapT, 1, 1, mip, palette, stage);
}

void vxBindChunkTexture(int number, uint32_t header) { vxBindChunkTextureStage(number, header, 0); }

// ---------------------------------------------------------------- vertex chunks

namespace {

void Store(int index, const VxVector& p, const VxVector* n, int mode, float w, bool white) {
    if (index < 0 || index >= kVxWorkVertexCount) return;
    VxWorkVertex& e = gWorkVertices[index];
    if (mode == 0) {
        e.pos = p;
        if (n) e.nrm = *n;
    } else {
        e.pos.x += p.x * w;
        e.pos.y += p.y * w;
        e.pos.z += p.z * w;
        if (n) {
            e.nrm.x += n->x * w;
            e.nrm.y += n->y * w;
            e.nrm.z += n->z * w;
        }
        if (white) e.color = 0xFFFFFFFFu;
    }
}

VxVector ReadVec(const int32_t* w) {
    VxVector v;
    std::memcpy(&v, w, sizeof v);
    return v;
}

}  // namespace

void vxInterpretVertexChunks(const int32_t* vlist, bool cpuPath) {
    const bool positionsOnly = RenderToTextureActive != 0;
    const VxMatrix* m = vxMatrixStack.top;
    const int32_t* p = vlist;
    for (;;) {
        const uint32_t h = static_cast<uint32_t>(p[0]);
        const int type = static_cast<int>(h & 0xFF);
        if (type == kVxChunkEnd) break;
        const uint32_t size = h >> 16;
        const uint32_t flags = (h >> 8) & 0xFF;
        if (size >= 1) {
            const uint32_t w = static_cast<uint32_t>(p[1]);
            const int offset = static_cast<int>(w & 0xFFFF);
            uint32_t n = w >> 16;
            const int32_t* d = p + 2;
            int rec = 0;
            switch (type) {
                case kVxChunkVertexNormal: rec = 6; break;
                case kVxChunkVertexNormalColor: rec = 7; break;
                case kVxChunkVertexColorPos: rec = 4; break;
                case kVxChunkVertexWeighted: rec = 7; break;
                default: break;
            }
            // The records read stay inside the chunk's own size.
            if (rec && n > (size - 1) / static_cast<uint32_t>(rec)) n = (size - 1) / static_cast<uint32_t>(rec);
            for (uint32_t i = 0; rec && i < n; ++i, d += rec) {
                VxVector pos = ReadVec(d);
                if (cpuPath) vxMatrixTransform(const_cast<VxMatrix*>(m), &pos, &pos, 0);
                const int index = offset + static_cast<int>(i);
                if (type == kVxChunkVertexColorPos) {
                    if (index < kVxWorkVertexCount) {
                        gWorkVertices[index].pos = pos;
                        gWorkVertices[index].color = static_cast<uint32_t>(d[3]);
                    }
                    continue;
                }
                VxVector nrm = ReadVec(d + 3);
                if (cpuPath && !positionsOnly) vxMatrixTransform(const_cast<VxMatrix*>(m), &nrm, &nrm, 1);
                if (type == kVxChunkVertexWeighted) {
                    const uint32_t info = static_cast<uint32_t>(d[6]);
                    const int dest = offset + static_cast<int>(info & 0xFFFF);
                    const float wgt = static_cast<float>(info >> 16) / 255.0f;
                    const int mode = static_cast<int>(flags & 0x7F);
                    const VxVector sp{pos.x * wgt, pos.y * wgt, pos.z * wgt};
                    const VxVector sn{nrm.x * wgt, nrm.y * wgt, nrm.z * wgt};
                    const VxVector* sn2 = positionsOnly ? nullptr : &sn;
                    if (mode == 0) Store(dest, sp, sn2, 0, 1.0f, false);
                    else if (mode == 1 || mode == 2) Store(dest, sp, sn2, 1, 1.0f, mode == 2);
                    continue;
                }
                if (index >= kVxWorkVertexCount) continue;
                gWorkVertices[index].pos = pos;
                if (!positionsOnly) gWorkVertices[index].nrm = nrm;
                if (type == kVxChunkVertexNormal) {
                    gWorkVertices[index].color = 0xFFFFFFFFu;
                } else {
                    float f;
                    std::memcpy(&f, &d[6], 4);
                    gWorkVertices[index].color = vxFloatColorToPacked(f);
                }
            }
            if (type == kVxChunkVertexNormalColor) VxVertexFormatBits |= 2;
            if (type == kVxChunkVertexColorPos) VxVertexFormatBits |= 3;
        }
        p += size + 1;
    }
}

// ---------------------------------------------------------------- strips

namespace {

enum Layout { kPosNormal, kPosColor, kPosNormalUV, kPosColorUV };

void SetLayout(Layout layout) {
    for (int i = 0; i < kVxAttributeCount; ++i) vxAttributeTypes[i] = 0;
    const bool normal = layout == kPosNormal || layout == kPosNormalUV;
    const bool color = layout == kPosColor || layout == kPosColorUV;
    const bool uv = layout == kPosNormalUV || layout == kPosColorUV;
    auto set = [](int attr, int count, int type) {
        VxAttributeFormat& f = vxAttributeFormats[attr - 9];
        f.attribute = attr;
        f.countCode = count;
        f.typeCode = type;
        f.fractionBits = 0;
        vxAttributeTypes[attr - 9] = 1;
    };
    set(kVxAttrPosition, 1, 4);
    if (normal) set(kVxAttrNormal, 0, 4);
    if (color) set(kVxAttrColor0, 1, 5);
    if (uv) set(kVxAttrTexCoord0, 1, 4);
    VertexFormatDirty = 1;
    vxUpdateVertexDecl();
}

void Put(const void* src, int n) {
    std::memcpy(vxStream.buffer + vxStream.cursor, src, static_cast<size_t>(n));
    vxStream.cursor += n;
}

// Begins a strip of the signed length. The stream reverses the winding of a
// flipped strip only when it joins a batch; a flipped strip that opens a
// batch gets its first vertex twice, so that its first real triangle has an
// odd index as well. Returns true when the writer must repeat vertex 0.
bool BeginStrip(int16_t len) {
    const int n = len < 0 ? -len : len;
    const bool lead = len < 0 && vxStream.count == 0;
    vxBeginStrip(lead ? -(n + 1) : len);
    return lead;
}

// After vertex 0 of a strip: its copy in the join slot, or its repeat.
void AfterFirstVertex(int32_t slot, bool lead, int32_t stride) {
    if (slot)
        std::memcpy(vxStream.buffer + slot, vxStream.buffer + vxStream.cursor - stride, static_cast<size_t>(stride));
    if (lead) {
        std::memmove(vxStream.buffer + vxStream.cursor, vxStream.buffer + vxStream.cursor - stride,
                     static_cast<size_t>(stride));
        vxStream.cursor += stride;
    }
}

// Writes the strips of one strip chunk. recWords = words per record in the
// data; uvShift: -1 no texture coordinates, else the shift of type 66 (4) or
// 65 (0).
void EmitStrips(const int16_t* chunk, Layout layout, int uvShift) {
    const uint16_t size = static_cast<uint16_t>(chunk[1]);
    const int16_t* end = chunk + 2 + size;
    const uint16_t sw = static_cast<uint16_t>(chunk[2]);
    const int strips = sw & 0x3FFF;
    const int u = (sw >> 14) & 3;
    const int type = static_cast<uint16_t>(chunk[0]) & 0xFF;
    const bool hasUV = type != kVxPolyStrip;
    const bool uncoloredTextured = hasUV && layout == kPosNormalUV;
    const int recWords = (hasUV ? 3 : 1) + (uncoloredTextured ? 0 : u);
    if (vxReplayStripBatch(chunk + 2) || !vxStream.buffer) return;
    SetLayout(layout);
    const int32_t stride = CurrentVertexDeclaration ? CurrentVertexDeclaration->vertexSize[0] : 0;
    if (stride <= 0) return;
    const int16_t* p = chunk + 3;
    for (int s = 0; s < strips; ++s) {
        if (p >= end) break;
        const int16_t len = *p++;
        const int n = len < 0 ? -len : len;
        if (p + static_cast<ptrdiff_t>(n) * recWords > end) break;
        // A strip with an index outside the work buffer is not drawn.
        bool valid = n > 0;
        for (int v = 0; v < n && valid; ++v)
            if (static_cast<uint16_t>(p[v * recWords]) >= kVxWorkVertexCount) valid = false;
        if (!valid) {
            p += static_cast<ptrdiff_t>(n) * recWords;
            continue;
        }
        vxStreamReserve((n + 5) * stride);
        const bool lead = BeginStrip(len);
        const int32_t slot = vxStream.joinSlot;
        for (int v = 0; v < n; ++v, p += recWords) {
            const VxWorkVertex& e = gWorkVertices[static_cast<uint16_t>(p[0])];
            Put(&e.pos, 12);
            if (layout == kPosNormal || layout == kPosNormalUV) Put(&e.nrm, 12);
            if (layout == kPosColor || layout == kPosColorUV) {
                // Console colour (red high, alpha low) rotated right by 8.
                const uint32_t c = (e.color >> 8) | (e.color << 24);
                Put(&c, 4);
            }
            if (uvShift >= 0) {
                const float uv[2] = {static_cast<float>(p[1] >> uvShift) / 255.0f,
                                     static_cast<float>(p[2] >> uvShift) / 255.0f};
                Put(uv, 8);
            }
            if (v == 0) AfterFirstVertex(slot, lead, stride);
        }
    }
    vxEndStripBatch();
}

// A coloured multi-texture group: the strips of the first chunk, each vertex
// with its colour and one texture-coordinate pair per chunk (stage i from
// chunk i at the same vertex). The other chunks are stepped in parallel.
void EmitMultiStage(const int16_t* const* chunks, int count) {
    if (count < 1 || count > 4 || !vxStream.buffer || vxReplayStripBatch(chunks[0] + 2)) return;
    for (int i = 0; i < kVxAttributeCount; ++i) vxAttributeTypes[i] = 0;
    auto set = [](int attr, int countCode, int type) {
        VxAttributeFormat& f = vxAttributeFormats[attr - 9];
        f.attribute = attr;
        f.countCode = countCode;
        f.typeCode = type;
        f.fractionBits = 0;
        vxAttributeTypes[attr - 9] = 1;
    };
    set(kVxAttrPosition, 1, 4);
    set(kVxAttrColor0, 1, 5);
    for (int i = 0; i < count; ++i) set(kVxAttrTexCoord0 + i, 1, 4);
    VertexFormatDirty = 1;
    vxUpdateVertexDecl();
    const int32_t stride = CurrentVertexDeclaration ? CurrentVertexDeclaration->vertexSize[0] : 0;
    if (stride <= 0) return;
    const int16_t* cur[4];
    const int16_t* end[4];
    int recWords[4], shift[4];
    for (int i = 0; i < count; ++i) {
        const uint16_t sw = static_cast<uint16_t>(chunks[i][2]);
        end[i] = chunks[i] + 2 + static_cast<uint16_t>(chunks[i][1]);
        cur[i] = chunks[i] + 3;
        recWords[i] = 3 + ((sw >> 14) & 3);
        shift[i] = (static_cast<uint16_t>(chunks[i][0]) & 0xFF) == kVxPolyStripUVHigh ? 4 : 0;
    }
    const int strips = static_cast<uint16_t>(chunks[0][2]) & 0x3FFF;
    for (int s = 0; s < strips; ++s) {
        bool fits = true;
        for (int i = 0; i < count; ++i) fits = fits && cur[i] < end[i];
        if (!fits) break;
        const int16_t len = *cur[0];
        const int n = len < 0 ? -len : len;
        for (int i = 0; i < count; ++i) {
            ++cur[i];  // this chunk's length word
            if (cur[i] + static_cast<ptrdiff_t>(n) * recWords[i] > end[i]) fits = false;
        }
        if (!fits) break;
        bool valid = n > 0;
        for (int v = 0; v < n && valid; ++v)
            if (static_cast<uint16_t>(cur[0][v * recWords[0]]) >= kVxWorkVertexCount) valid = false;
        if (!valid) {
            for (int i = 0; i < count; ++i) cur[i] += static_cast<ptrdiff_t>(n) * recWords[i];
            continue;
        }
        vxStreamReserve((n + 5) * stride);
        const bool lead = BeginStrip(len);
        const int32_t slot = vxStream.joinSlot;
        for (int v = 0; v < n; ++v) {
            const VxWorkVertex& e = gWorkVertices[static_cast<uint16_t>(cur[0][0])];
            Put(&e.pos, 12);
            const uint32_t c = (e.color >> 8) | (e.color << 24);
            Put(&c, 4);
            for (int i = 0; i < count; ++i) {
                const float uv[2] = {static_cast<float>(cur[i][1] >> shift[i]) / 255.0f,
                                     static_cast<float>(cur[i][2] >> shift[i]) / 255.0f};
                Put(uv, 8);
                cur[i] += recWords[i];
            }
            if (v == 0) AfterFirstVertex(slot, lead, stride);
        }
    }
    vxEndStripBatch();
}

// The cast-shade pass of a render-to-texture: strips of positions only with
// the fixed position declaration, drawn at the end of the list.
void PositionsPass(const int16_t* plist) {
    if (!vxStream.buffer || !StandardVertexDeclarations[0]) return;
    CurrentVertexDeclaration = StandardVertexDeclarations[0];
    VertexFormatDirty = 1;  // the next format change builds anew
    const int32_t stride = CurrentVertexDeclaration->vertexSize[0];
    if (stride <= 0) return;
    const int16_t* p = plist;
    for (;;) {
        const uint16_t h = static_cast<uint16_t>(p[0]);
        if (h == kVxPolyEnd) break;
        const int type = h & 0xFF;
        if (type == kVxPolyCache) break;
        if (type < kVxPolyTextureFirst) {
            p += 1;
            continue;
        }
        if (type <= kVxPolyTextureLast) {
            p += 2;
            continue;
        }
        const uint16_t size = static_cast<uint16_t>(p[1]);
        if (type >= kVxPolyStrip && type <= kVxPolyStripUVHigh) {
            const int16_t* end = p + 2 + size;
            const uint16_t sw = static_cast<uint16_t>(p[2]);
            const int u = (sw >> 14) & 3;
            const int recWords = (type == kVxPolyStrip ? 1 : 3) + u;
            const int16_t* q = p + 3;
            for (int s = 0; s < (sw & 0x3FFF) && q < end; ++s) {
                const int16_t len = *q++;
                const int n = len < 0 ? -len : len;
                if (q + static_cast<ptrdiff_t>(n) * recWords > end) break;
                bool valid = n > 0;
                for (int v = 0; v < n && valid; ++v)
                    if (static_cast<uint16_t>(q[v * recWords]) >= kVxWorkVertexCount) valid = false;
                if (valid) {
                    vxStreamReserve((n + 5) * stride);
                    const bool lead = BeginStrip(len);
                    const int32_t slot = vxStream.joinSlot;
                    for (int v = 0; v < n; ++v) {
                        Put(&gWorkVertices[static_cast<uint16_t>(q[v * recWords])].pos, 12);
                        if (v == 0) AfterFirstVertex(slot, lead, stride);
                    }
                }
                q += static_cast<ptrdiff_t>(n) * recWords;
            }
        }
        p += size + 2;
    }
    vxEndPrimitive();
}

void DrawStripChunk(const int16_t* chunk, uint32_t flags) {
    const int type = static_cast<uint16_t>(chunk[0]) & 0xFF;
    const bool colors = (VxVertexFormatBits & 2) != 0;
    if (type == kVxPolyStrip) {
        if (flags & kVxStripEnvMap) {
            vxTexturingOn();
            vxSetTexCoordGen(1, 0, 42);
            if (VxEnvStripPixelFlag) vxport::SetPixelFloat(0, 3.0f);
            EmitStrips(chunk, kPosNormal, -1);
        } else {
            vxTexturingOff();
            EmitStrips(chunk, colors ? kPosColor : kPosNormal, -1);
        }
    } else if (type == kVxPolyStripUV || type == kVxPolyStripUVHigh) {
        vxTexturingOn();
        if (flags & kVxStripEnvMap) {
            vxSetTexCoordGen(1, 0, 42);
            EmitStrips(chunk, kPosNormal, -1);
        } else {
            vxSetTexCoordGen(4, 0, kVxIdentityMatrixId);
            EmitStrips(chunk, colors ? kPosColorUV : kPosNormalUV, type == kVxPolyStripUVHigh ? 4 : 0);
        }
    }
    VxChunkTexture = nullptr;
}

void ChannelSetUp(uint32_t flags) {
    if ((VxDrawFlags & kVxDrawMaterialHooks) && VxChannelHook) {
        VxChannelHook(0);
        return;
    }
    const bool noLight = (VxVertexFormatBits & 1) || (flags & kVxStripNoLight);
    const int matSrc = (VxVertexFormatBits & 2) ? 1 : 0;
    vxSetLightingChannel(0, noLight ? 0 : 1, 0, matSrc, VxActiveLightMask, 2, VxLightAttenCode);
    float mask[4];
    for (int i = 0; i < 4; ++i) mask[i] = (VxActiveLightMask >> i) & 1u ? 1.0f : 0.0f;
    const float mat = matSrc ? 0.0f : 1.0f;
    const float att = VxLightAttenCode == 0 ? 0.0f : (VxLightAttenCode == 1 ? 0.5f : 1.0f);
    vxport::SetChannelControl(2, 0.0f, 1.0f, mat, mask, 1.0f, att);
    if (!(flags & kVxStripNoSpecular)) {
        vxport::SetChannelControl(1, 1.0f, 1.0f, mat, mask, 0.0f, 0.0f);
        vxport::SetChannelControl(3, 0.0f, 1.0f, mat, mask, 0.0f, 0.0f);
    } else {
        vxport::SetChannelControl(1, 0.0f, 1.0f, 1.0f, mask, 0.0f, 1.0f);
    }
}

void BlendSetUp(uint32_t flags) {
    const bool on = VxForceBlend || (flags & (kVxStripBlend | kVxStripTranslucent));
    const int src = static_cast<int>((VxChunkBlendWord >> 11) & 7);
    const int ownDst = static_cast<int>((VxChunkBlendWord >> 8) & 7);
    const int dst = VxForceDestBlend == 1 ? 3 : ownDst;
    vxSetBlendFactors(src, dst, on ? 1 : 0);
    if (!on) {
        vxSetZModeOpaque();
    } else if ((flags & kVxStripTranslucent) || src == 1 || ownDst == 1 || !VxChunkTexture) {
        vxSetZModeTranslucent();
    } else if ((VxChunkTexture->sourceFormat & 0xFF) == 14) {
        vxSetZModeAlphaTest();
    } else {
        vxSetZModeTranslucent();
    }
}

void StripChunk(const int16_t* chunk) {
    uint32_t header = static_cast<uint16_t>(chunk[0]);
    if (VxDrawFlags & kVxDrawStripOverride) header = (header & VxStripFlagAndMask) | VxStripFlagOrMask;
    const uint32_t flags = (header >> 8) & 0xFF;
    if (gGroup.open) {
        gGroup.last = chunk;
        gGroup.lastType = static_cast<uint16_t>(chunk[0]) & 0xFF;
        gGroup.chunks[gGroup.held] = chunk;
        if (++gGroup.held < gGroup.need) return;
        // The group is complete: drawn as one chunk with the first chunk's
        // strip flags and the last chunk's strips.
        const uint32_t gflags = (gGroup.firstHeader >> 8) & 0xFF;
        const int u = gGroup.need - 1;
        gGroup.open = false;
        if ((gGroup.lastType == kVxPolyStripUV || gGroup.lastType == kVxPolyStripUVHigh) &&
            !(gflags & kVxStripEnvMap)) {
            vxTexturingOnStages(u);
            vxSetTexCoordGen(4, 0, kVxIdentityMatrixId);
            if (VxVertexFormatBits & 2) EmitMultiStage(gGroup.chunks, gGroup.need);
            else EmitStrips(gGroup.last, kPosNormalUV, gGroup.lastType == kVxPolyStripUVHigh ? 4 : 0);
            VxChunkTexture = nullptr;
        } else {
            DrawStripChunk(gGroup.last, gflags);
        }
        return;
    }
    const bool setup = ((flags ^ VxLastStripFlags) | VxChunkDirty) & 1u;
    VxLastStripFlags = flags;
    VxChunkDirty = 0;
    if (setup) {
        ChannelSetUp(flags);
        PointLightMaterialSetUp();
    }
    BlendSetUp(flags);
    const int u = (static_cast<uint16_t>(chunk[2]) >> 14) & 3;
    if (u != 0) {
        gGroup = Group{};
        gGroup.open = true;
        gGroup.need = u + 1;
        gGroup.held = 1;
        gGroup.stage = 1;
        gGroup.firstHeader = header;
        gGroup.chunks[0] = chunk;
        gGroup.last = chunk;
        gGroup.lastType = static_cast<uint16_t>(chunk[0]) & 0xFF;
        return;
    }
    DrawStripChunk(chunk, flags);
}

void MaterialChunk(const int16_t* chunk) {
    const uint32_t header = static_cast<uint16_t>(chunk[0]);
    if (!(VxDrawFlags & kVxDrawKeepBlend)) {
        VxChunkBlendWord = header & 0x3F00;
        VxChunkDirty |= 8;
    }
    // The diffuse colour is two words after the size word; a chunk whose size
    // does not cover them carries none.
    if (!(header & 1) || static_cast<uint16_t>(chunk[1]) < 2) return;
    const uint16_t w0 = static_cast<uint16_t>(chunk[2]), w1 = static_cast<uint16_t>(chunk[3]);
    float c[4] = {static_cast<float>(w1 & 0xFF) / 255.0f, static_cast<float>(w0 >> 8) / 255.0f,
                  static_cast<float>(w0 & 0xFF) / 255.0f, static_cast<float>(w1 >> 8) / 255.0f};  // r g b a
    const float over[4] = {VxColorOverride[1], VxColorOverride[2], VxColorOverride[3], VxColorOverride[0]};
    if (VxDrawFlags & kVxDrawColorReplace) {
        for (int i = 0; i < 4; ++i) c[i] = over[i];
    } else if (VxDrawFlags & kVxDrawColorAdd) {
        for (int i = 0; i < 4; ++i) c[i] = std::fmin(1.0f, std::fmax(0.0f, c[i] + over[i]));
    }
    uint32_t packed = 0;
    for (int i = 0; i < 4; ++i) {
        const float v = std::fmin(1.0f, std::fmax(0.0f, c[i]));
        packed |= (static_cast<uint32_t>(v * 255.0f) & 0xFFu) << (8 * i);
    }
    vxSetChannelMaterialColor(4, packed);
}

bool SlotActive(int slot) { return (gActiveSlots[slot / 32] >> (slot % 32)) & 1u; }
void SetSlotActive(int slot, bool on) {
    if (on) gActiveSlots[slot / 32] |= 1u << (slot % 32);
    else gActiveSlots[slot / 32] &= ~(1u << (slot % 32));
}

void InterpretPolygons(const int16_t* plist, int depth) {
    const int16_t* p = plist;
    for (;;) {
        const uint16_t h = static_cast<uint16_t>(p[0]);
        if (h == kVxPolyEnd) return;
        const int type = h & 0xFF;
        if (type == kVxPolyBlend) {
            if (!(VxDrawFlags & kVxDrawKeepBlend)) {
                VxChunkBlendWord = h & 0x3F00;
                VxChunkDirty |= 8;
            }
            p += 1;
        } else if (type == kVxPolyCache) {
            const int slot = h >> 8;
            if (slot < kVxCachedListSlots) {
                VxCachedLists[slot] = const_cast<int16_t*>(p + 1);
                ++VxCachedListCount;
            }
            return;
        } else if (type == kVxPolyDrawCached) {
            const int slot = h >> 8;
            // A cached list that reaches itself (directly or through other
            // cached lists) is not drawn again while it is being drawn.
            if (slot < kVxCachedListSlots && VxCachedLists[slot] && !SlotActive(slot) && depth < kVxCachedListDepth) {
                SetSlotActive(slot, true);
                InterpretPolygons(VxCachedLists[slot], depth + 1);
                SetSlotActive(slot, false);
                --VxCachedListCount;
            }
            p += 1;
        } else if (type < kVxPolyTextureFirst) {
            p += 1;
        } else if (type <= kVxPolyTextureLast) {
            const int number = static_cast<uint16_t>(p[1]) & 0x1FFF;
            if (gGroup.open) vxBindChunkTextureStage(number, h, gGroup.stage++);
            else vxBindChunkTexture(number, h);
            p += 2;
        } else if (type <= kVxPolyMaterialLast) {
            MaterialChunk(p);
            p += static_cast<uint16_t>(p[1]) + 2;
        } else {
            if (type <= kVxPolyStripUVHigh) StripChunk(p);
            p += static_cast<uint16_t>(p[1]) + 2;
        }
    }
}

}  // namespace

void vxInterpretPolygonChunks(const int16_t* plist) {
    gGroup = Group{};
    InterpretPolygons(plist, 0);
}

// ---------------------------------------------------------------- model draw

void vxResetChunkDrawState() {
    VxVertexFormatBits = 0;
    VxLastStripFlags = 0;
    VxChunkDirty = 0xFFFFFFFFu;
    for (int i = 0; i < kVxAttributeCount; ++i) vxAttributeTypes[i] = 0;
    vxAttributeTypes[kVxAttrPosition - 9] = 1;
    vxAttributeTypes[kVxAttrNormal - 9] = 1;
    vxAttributeTypes[kVxAttrColor0 - 9] = 1;
    VertexFormatDirty = 1;
    VxMatrix identity{};
    identity.m[0][0] = identity.m[1][1] = identity.m[2][2] = 1.0f;
    vxLoadPosMatrix(&identity, 0);
    if (!(VxDrawFlags & kVxDrawEnvMatrixSet)) {
        VxMatrix env{};
        env.m[0][0] = -0.5f;
        env.m[0][3] = 0.5f;
        env.m[1][1] = -0.5f;
        env.m[1][3] = 0.5f;
        env.m[2][3] = 1.0f;
        vxStoreTexMatrix(&env, 42);
        VxDrawFlags |= kVxDrawEnvMatrixSet;
    }
    vxport::SetShaderMode(1);
}

int vxRenderChunkModel(VxChunkModel* model) {
    if (!model) return 0;
    const bool world = gWorldPath && !vxIsInDrawnModelSet(model);
    const int pushed = vxPushMatrix();
    if (model->vlist) vxInterpretVertexChunks(model->vlist, !world);
    if (pushed) vxPopMatrix();
    VxMatrix4x4 saved{};
    if (world) {
        saved = *vxport::WorldMatrix();
        VxMatrix4x4 w;
        vxMatrixTo4x4(vxMatrixStack.top, &w);
        vxport::LoadWorldMatrix(&w);
    }
    if (model->plist) {
        if (RenderToTextureActive) PositionsPass(model->plist);
        else vxInterpretPolygonChunks(model->plist);
    }
    if (world) vxport::LoadWorldMatrix(&saved);
    return 0;
}
