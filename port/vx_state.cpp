// The port's drawing state over the render device and the shader constants.
#include "port/vx_state.h"

#include "platform/crt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "port/shell_state.h"
#include "port/qtx_archive.h"
#include "port/qtx_dir.h"
#include "port/qtx_file.h"
#include "port/qtx_pak.h"
#include "port/render/deferred_release.h"
#include "port/render/frame_end.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_view.h"

using Ostrel::RenderCore::GetRenderDevice;
using Ostrel::RenderCore::RenderDevice;
using Ostrel::RenderCore::RenderTexture;
using Ostrel::RenderCore::SamplerStates;
using Ostrel::RenderCore::ViewRect;

VxMatrix4x4 vxMatrixMemory[kVxMatrixMemorySlots];
VxTexBindingOverride vxTexBindingOverride;
RenderTexture** PaletteTextureTable = nullptr;
RenderTexture* ScreenCopyTexture = nullptr;
VxNowLoadingRecord* NowLoadingTextures[2] = {};
int NowLoadingTextureCount = 0;
RenderTexture* vxCurrentBoundTexture = nullptr;

namespace {

// The five light records. They are kept in static storage so that the light
// table is never null, whether or not port drawing has started.
VxLight gLightRecords[kVxLightCount];

const VxMatrix4x4 kIdentity4 = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

float ColorByte(uint32_t packed, int i) { return static_cast<float>((packed >> (8 * i)) & 0xFFu) / 255.0f; }

// Console codes to device codes.
uint32_t CullTable(int code) { return (code >= 0 && code <= 2) ? static_cast<uint32_t>(code) : 0u; }
uint32_t BlendTable(int code) {
    switch (code) {
        case 0: return 0;
        case 1: return 1;
        case 9: return 2;
        case 3: return 3;
        case 4: return 4;
        case 5: return 5;
        case 6: return 6;
        case 7: return 7;
        case 8: return 8;
        case 2: return 9;
        default: return 0;
    }
}
uint32_t WrapTable(int code) {
    switch (code) {
        case kVxWrapClamp: return Ostrel::RenderCore::kAddressClamp;
        case kVxWrapMirror: return Ostrel::RenderCore::kAddressMirror;
        default: return Ostrel::RenderCore::kAddressWrap;
    }
}
uint32_t FilterTable(int code) {
    if (code == 0) return Ostrel::RenderCore::kFilterPoint;
    if (code >= 1 && code <= 5) return Ostrel::RenderCore::kFilterLinear;
    return Ostrel::RenderCore::kFilterNone;
}

}  // namespace

VxLight* vxLightTable[5] = {&gLightRecords[0], &gLightRecords[1], &gLightRecords[2], &gLightRecords[3],
                            &gLightRecords[4]};

float vxScreenWidth() { return ScreenWidth > 0.0f ? ScreenWidth : 640.0f; }
float vxScreenHeight() { return ScreenHeight > 0.0f ? ScreenHeight : 480.0f; }

// ---------------------------------------------------------------- lights

void vxInitLightColor(VxLight* light, uint32_t packed) {
    for (int i = 0; i < 4; ++i) light->color[i] = ColorByte(packed, i);
}

void vxInitLightSpot(VxLight* light, int kind, float angle) {
    if (angle <= 0.0f || angle > 90.0f) kind = 0;
    const float c = std::cos(angle * 3.1415927f / 180.0f);
    const float d = 1.0f - c;
    const float d2 = d * d;
    float a0 = 1.0f, a1 = 0.0f, a2 = 0.0f;
    switch (kind) {
        case 1:
            a0 = -1000.0f * c;
            a1 = 1000.0f;
            a2 = 0.0f;
            break;
        case 2:
            a0 = -c / d;
            a1 = 1.0f / d;
            a2 = 0.0f;
            break;
        case 3:
            a0 = 0.0f;
            a1 = -c / d;
            a2 = 1.0f / d;
            break;
        case 4:
            a0 = c * (c - 2.0f) / d2;
            a1 = 2.0f / d2;
            a2 = -1.0f / d2;
            break;
        case 5:
            a0 = -4.0f * c / d2;
            a1 = 4.0f * (c + 1.0f) / d2;
            a2 = -4.0f / d2;
            break;
        case 6:
            a0 = 1.0f - 2.0f * c * c / d2;
            a1 = 4.0f * c / d2;
            a2 = -2.0f / d2;
            break;
        default: break;
    }
    light->spot[0] = a0;
    light->spot[1] = a1;
    light->spot[2] = a2;
    light->spot[3] = c;
}

void vxSetLightingChannel(int channel, int enable, int ambientSrc, int materialSrc, uint32_t lightMask, int diffuse,
                          int atten) {
    const float en = enable == 1 ? 1.0f : 0.0f;
    const float amb = ambientSrc == 0 ? 1.0f : 0.0f;
    const float mat = materialSrc == 0 ? 1.0f : 0.0f;
    const float dif = diffuse != 0 ? 1.0f : 0.0f;
    const float att = atten == 0 ? 0.0f : (atten == 1 ? 0.5f : 1.0f);
    float mask[4];
    for (int i = 0; i < 4; ++i) mask[i] = (lightMask >> i) & 1u ? 1.0f : 0.0f;
    if (channel == 4) {
        vxport::SetChannelControl(0, en, amb, mat, mask, dif, att);
        vxport::SetChannelControl(2, en, amb, mat, mask, dif, att);
    } else if (channel == 5) {
        vxport::SetChannelControl(1, en, amb, mat, mask, dif, att);
        vxport::SetChannelControl(3, en, amb, mat, mask, dif, att);
    } else {
        vxport::SetChannelControl(channel, en, amb, mat, mask, dif, att);
    }
}

namespace {
float gMaterial[2][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}};
float gAmbient[4] = {0, 0, 0, 1};
}  // namespace

void vxSetChannelMaterialColor(int channel, uint32_t packed) {
    const int n = channel == 1 ? 1 : 0;
    float* stored = vxShaderSet ? vxShaderSet->materialColor[n] : gMaterial[n];
    for (int i = 0; i < (n == 1 ? 3 : 4); ++i) stored[i] = ColorByte(packed, i);
    vxport::SetVertexConstants(66 + n, stored, 4);
}

void vxSetChannelAmbientColor(uint32_t packed) {
    float* stored = vxShaderSet ? vxShaderSet->ambientColor : gAmbient;
    for (int i = 0; i < 4; ++i) stored[i] = ColorByte(packed, i);
    vxport::SetVertexConstants(68, stored, 4);
}

// ---------------------------------------------------------------- textures

RenderTexture* vxCreateTexture(int width, int height, int kind, int format) {
    auto* texture = new RenderTexture();
    if (!GetRenderDevice()) return texture;
    const int w = width & 0xFFFF, h = height & 0xFFFF;
    if (kind == 2) {
        // A render target of the size asked (none for a size of 0). All targets
        // share one depth surface, at least 512 square and at least as large as
        // the largest target made, as the device wants it.
        if (w == 0 || h == 0) return texture;
        texture->CreateRenderTarget(w, h, Ostrel::RenderCore::kFormatA8R8G8B8, 0, false);
        const int side = std::max({kVxSharedDepthMinSize, w, h});
        if (SharedRenderTargetDepth &&
            (SharedRenderTargetDepth->width < side || SharedRenderTargetDepth->height < side)) {
            delete SharedRenderTargetDepth;
            SharedRenderTargetDepth = nullptr;
        }
        if (!SharedRenderTargetDepth) {
            SharedRenderTargetDepth = new RenderTexture();
            SharedRenderTargetDepth->CreateDepthSurface(side, side, Ostrel::RenderCore::kFormatD24S8);
        }
        return texture;
    }
    if (w == 0 || h == 0) return texture;
    texture->Create(1, w, h, 1, format & 0xFF, 1, Ostrel::RenderCore::kPoolManaged, 0);
    return texture;
}

void vxDeleteTexture(RenderTexture* texture) { delete texture; }

const uint32_t* vxScratchImage = nullptr;
RenderTexture* vxScratchTexture = nullptr;

void vxUploadScratchImage() {
    RenderTexture* texture = vxScratchTexture;
    const uint32_t* image = vxScratchImage;
    if (texture == nullptr || image == nullptr || !texture->IsCreated()) return;
    using namespace Ostrel::RenderCore;
    const bool argb = texture->format == kFormatA8R8G8B8;
    if (!argb && texture->format != kFormatX8R8G8B8) return;
    if (texture->width < kVxScratchImageWidth || texture->height < kVxScratchImageHeight) return;
    LockRecord lock;
    if (!texture->Lock(0, &lock, 0)) return;
    constexpr size_t kRowBytes = size_t(kVxScratchImageWidth) * 4;  // 3,072
    if (lock.bits != nullptr && lock.pitch >= int32_t(kRowBytes)) {
        auto* bits = static_cast<uint8_t*>(lock.bits);
        for (int y = 0; y < kVxScratchImageHeight; ++y) {
            const uint32_t* row = image + size_t(y) * kVxScratchImageWidth;
            uint8_t* out = bits + size_t(y) * size_t(lock.pitch);
            if (argb) {
                std::memcpy(out, row, kRowBytes);
            } else {
                for (int x = 0; x < kVxScratchImageWidth; ++x) std::memcpy(out + 4 * x, &row[x], 4);
            }
        }
    }
    texture->Unlock();
}

void vxInitTexBinding(VxTexBinding* b, RenderTexture* texture, int wrapS, int wrapT, int mip) {
    b->texture = texture;
    b->wrapS = wrapS;
    b->wrapT = wrapT;
    b->minFilter = 1;
    b->magFilter = 1;
    b->mip = mip != 0 ? 1 : 0;
    b->palette = -1;
}

void vxSetTexBindingFilters(VxTexBinding* b, int minFilter, int magFilter) {
    b->minFilter = minFilter;
    b->magFilter = magFilter;
    b->palette = -1;
}

void vxBindTexture(const VxTexBinding* b, int stage) {
    const VxTexBindingOverride& o = vxTexBindingOverride;
    const int wrapS = (o.control & 1) ? o.wrapS : b->wrapS;
    const int wrapT = (o.control & 2) ? o.wrapT : b->wrapT;
    const int minF = (o.control & 4) ? o.minFilter : b->minFilter;
    const int magF = (o.control & 8) ? o.magFilter : b->magFilter;
    uint32_t states[7];
    states[0] = FilterTable(minF);
    states[1] = FilterTable(magF);
    // The mip filter and the w address mode as the shader set holds them.
    states[2] = vxShaderSet ? vxShaderSet->samplerRecord[2] : uint32_t{Ostrel::RenderCore::kFilterLinear};
    if (stage >= 2) {
        states[3] = states[4] = Ostrel::RenderCore::kAddressBorder;
    } else {
        states[3] = WrapTable(wrapS);
        states[4] = WrapTable(wrapT);
    }
    states[5] = vxShaderSet ? vxShaderSet->samplerRecord[5] : uint32_t{Ostrel::RenderCore::kAddressClamp};
    states[6] = 0;
    vxCurrentBoundTexture = b->texture;
    if (stage == 0 && vxShaderSet) vxShaderSet->currentTexture = b->texture;
    vxport::SetSampler(stage, b->texture, states);
    if (b->palette != -1) {
        RenderTexture* pal = nullptr;
        if (PaletteTextureTable && b->palette >= 0 && b->palette < kVxPaletteTextures)
            pal = PaletteTextureTable[b->palette];
        vxport::BindPaletteTexture(pal);
    } else {
        vxport::BindPaletteTexture(nullptr);
    }
}

void vxBindTextureParams(RenderTexture* texture, int wrapS, int wrapT, int minFilter, int magFilter, int mip,
                         int palette, int stage) {
    VxTexBinding b{texture, wrapS, wrapT, minFilter, magFilter, mip, palette};
    vxBindTexture(&b, stage);
}

void vxSetTexCoordGen(int kind, int slot, int matrixId) {
    if (kind == 0 || kind == 1) {
        const VxMatrix4x4* m = vxMatrixOfId(matrixId);
        if (m) vxport::LoadTexMatrix(slot, m, kind);
    } else if (kind == 4) {
        const VxMatrix4x4* m = matrixId == kVxIdentityMatrixId ? &kIdentity4 : vxMatrixOfId(matrixId);
        if (m) vxport::LoadTexMatrix(slot, m, 2);
    }
}

void vxSetShaderConstInt(int reg, int value) { vxport::SetPixelFloat(reg, static_cast<float>(value)); }
void vxSetShaderParamByte(int value) { vxport::SetVertexFloat(155, static_cast<float>(value)); }

// ---------------------------------------------------------------- matrices

const VxMatrix4x4* vxMatrixOfId(int id) {
    if (id < 0) return nullptr;
    const int slot = id / 3;
    if (slot >= kVxMatrixMemorySlots) return nullptr;
    return &vxMatrixMemory[slot];
}

void vxLoadPosMatrix(const VxMatrix* matrix, int id) {
    if (id < 0 || id / 3 >= kVxMatrixMemorySlots) return;
    vxMatrixTo4x4(matrix, &vxMatrixMemory[id / 3]);
    vxport::LoadWorldMatrix(&vxMatrixMemory[id / 3]);
}

void vxStoreTexMatrix(const VxMatrix* matrix, int id) {
    if (id < 0 || id / 3 >= kVxMatrixMemorySlots) return;
    vxMatrixTo4x4(matrix, &vxMatrixMemory[id / 3]);
}

void vxLoadMatrixId(int id) {
    const VxMatrix4x4* m = vxMatrixOfId(id);
    if (m) vxport::LoadWorldMatrix(m);
}

namespace {
VxMatrix4x4 gProjection = kIdentity4;
}

void vxLoadProjectionMatrix(const VxMatrix4x4* projection) {
    gProjection = *projection;
    if (vxShaderSet) vxShaderSet->projection = gProjection;
    vxport::SetVertexConstants(8, &gProjection.m[0][0], 16);
}

void vxProjectPointToViewport(const VxMatrix* mv, const float p[7], const VxViewportRect* vp, const VxVector* point,
                              float* outX, float* outY, float* outZ) {
    // Row-vector convention: the point is a row on the left.
    VxMatrix4x4 m4;
    vxMatrixTo4x4(mv, &m4);
    const float in[4] = {point->x, point->y, point->z, 1.0f};
    float a[4];
    for (int c = 0; c < 4; ++c) {
        a[c] = 0.0f;
        for (int r = 0; r < 4; ++r) a[c] += in[r] * m4.m[r][c];
    }
    const float P[4][4] = {{p[0], 0, p[1], 0}, {0, p[2], p[3], 0}, {0, 0, p[4], p[5]}, {0, 0, p[6], 0}};
    float b[4];
    for (int c = 0; c < 4; ++c) {
        b[c] = 0.0f;
        for (int r = 0; r < 4; ++r) b[c] += a[r] * P[r][c];
    }
    if (b[3] != 0.0f) {
        b[0] /= b[3];
        b[1] /= b[3];
        b[2] /= b[3];
        b[3] = 1.0f;
    }
    const float w = vp->w, h = vp->h, n = vp->nearZ, f = vp->farZ;
    const float V[4][4] = {{w / 2, 0, 0, 0},
                           {0, -h / 2, 0, 0},
                           {0, 0, 1.0f / (f - n), 0},
                           {vp->x + w / 2, vp->y + h / 2, -n / (f - n), 1}};
    float o[4];
    for (int c = 0; c < 4; ++c) {
        o[c] = 0.0f;
        for (int r = 0; r < 4; ++r) o[c] += b[r] * V[r][c];
    }
    *outX = o[0];
    *outY = o[1];
    *outZ = o[2];
}

// ---------------------------------------------------------------- screen

void vxSetViewport(float x, float y, float w, float h, float nearZ, float farZ) {
    const float kx = vxScreenWidth() / 640.0f, ky = vxScreenHeight() / 480.0f;
    auto px = [](float v) { return static_cast<float>(crt::FloatToInt(v + 0.1f)); };
    vxport::SetViewportPixels(px(x * kx), px(y * ky), px(w * kx), px(h * ky), nearZ, farZ);
}

void vxGetViewport(float out[6]) {
    float px[4];
    vxport::GetViewportPixels(px);
    const float kx = vxScreenWidth() / 640.0f, ky = vxScreenHeight() / 480.0f;
    out[0] = px[0] / kx;
    out[1] = px[1] / ky;
    out[2] = px[2] / kx;
    out[3] = px[3] / ky;
    out[4] = 0.0f;
    out[5] = 1.0f;
    if (px[2] <= vxScreenWidth() / 2.0f) {
        const float d = (px[2] / ky - px[2] / kx) / 2.0f;
        out[0] = px[0] < vxScreenWidth() / 2.0f - 1.0f ? px[0] / kx - d : px[0] / kx + d;
    }
}

void vxSetScissor(float x, float y, float w, float h) {
    const float kx = vxScreenWidth() / 640.0f, ky = vxScreenHeight() / 480.0f;
    vxport::SetScissorPixels(x * kx, y * ky, w * kx, h * ky);
}

void vxGetScissor(float out[4]) {
    vxport::GetScissorPixels(out);
    if (out[2] > 1280.0f || out[3] > 720.0f) {
        out[2] = 1280.0f;
        out[3] = 720.0f;
    }
}

void vxSetPointSize(int size) {
    vxport::SetRenderState(Ostrel::RenderCore::kRsPointSize,
                           static_cast<uint32_t>(static_cast<int32_t>(static_cast<float>(size) * 0.3f)));
}

void vxSetCullMode(int code) { vxport::SetRenderState(Ostrel::RenderCore::kRsCullMode, CullTable(code)); }

void vxSetBlendFactors(int src, int dst, int mode) {
    vxport::SetRenderState(Ostrel::RenderCore::kRsAlphaBlendEnable, mode == 1 ? 1u : 0u);
    vxport::SetRenderState(Ostrel::RenderCore::kRsSrcBlend, BlendTable(src));
    vxport::SetRenderState(Ostrel::RenderCore::kRsDestBlend, BlendTable(dst));
}

// ---------------------------------------------------------------- fog and colour

void vxSetFog(int mode, float start, float end, uint32_t packed) {
    float color[4];
    for (int i = 0; i < 4; ++i) color[i] = ColorByte(packed, i);
    vxport::SetFogParameters(color, mode, start, end);
}

uint16_t vxPackRGB565(uint8_t green, uint8_t red, uint8_t blue) {
    const uint32_t r = red * 31u / 255u, g = green * 63u / 255u, b = blue * 31u / 255u;
    return static_cast<uint16_t>((r << 11) | (g << 5) | b);
}

// ---------------------------------------------------------------- start-up

namespace {

// A texture made from an image file held in memory; the object has no device
// texture when the image cannot be used.
RenderTexture* TextureFromImage(const uint8_t* data, uint32_t size) {
    RenderTexture* texture = Ostrel::RenderCore::CreateTextureFromImageFile(data, size);
    return texture ? texture : new RenderTexture();
}

void FreeNowLoadingTextures() {
    for (auto*& record : NowLoadingTextures) {
        if (record) delete record->texture;
        delete record;
        record = nullptr;
    }
    NowLoadingTextureCount = 0;
}

}  // namespace

// The loading-screen sign: entry 0 its caption in the text language, entry 1
// its animation sheet, both from the loading-screen archive. True when both
// pictures were found.
bool vxLoadNowLoadingTextures() {
    FreeNowLoadingTextures();
    const std::string path =
        QTX_NormalizePathString(QTX_ToLower(std::string("./resource/") + "gd_PC\\QTX" + "\\" + "NowLoading" + ".pak"));
    auto* paks = new QTXPakManager();
    QTXPakFile* pak = paks->OpenFromFile(path.c_str());
    const int language = (TextLanguage >= 0 && TextLanguage <= 5) ? TextLanguage : 0;
    bool all = pak != nullptr;
    for (int i = 0; i < 2; ++i) {
        char file[32];
        if (i == 0) std::snprintf(file, sizeof file, "LOAD_text_%d.dds", language);
        else std::snprintf(file, sizeof file, "LOAD.dds");
        const std::string member = std::string("NowLoading\\") + file;
        QTXPakEntry entry;
        const bool found = pak && pak->FindMember(member.c_str(), &entry) && entry.data;
        auto* record = new VxNowLoadingRecord{};
        record->texture = found ? TextureFromImage(entry.data, entry.dataSize) : new RenderTexture();
        if (!found || !record->texture->IsCreated()) all = false;
        NowLoadingTextures[i] = record;
        ++NowLoadingTextureCount;
    }
    delete paks;
    return all;
}

void vxStartPortDrawing() {
    for (int i = 0; i < kVxLightCount; ++i) {
        gLightRecords[i] = VxLight{};
        vxLightTable[i] = &gLightRecords[i];
    }
    const float zeros[32] = {};
    vxport::SetPixelConstants(0, zeros, 32);
    vxBuildStandardVertexDeclarations();
    vxAllocVertexStream();
    const int sw = static_cast<int>(ScreenWidth), sh = static_cast<int>(ScreenHeight);
    if (sw > 0 && sh > 0 && GetRenderDevice() && !ScreenCopyTexture) {
        ScreenCopyTexture = new RenderTexture();
        ScreenCopyTexture->CreateRenderTarget(sw, sh, Ostrel::RenderCore::kFormatA8R8G8B8, 0, false);
    }
    vxLoadNowLoadingTextures();
    if (!PaletteTextureTable) PaletteTextureTable = new RenderTexture*[kVxPaletteTextures]();
    // The palette loader fills the same table.
    vxPaletteTextures = PaletteTextureTable;
    vxPaletteTextureCount = kVxPaletteTextures;
    vxport::SetShaderMode(0);
}

void vxStopPortDrawing() {
    // Objects still waiting out their frames may hold this device's textures:
    // they go now, before the device does.
    vxFlushDeferredReleases();
    vxFreeVertexStream();
    // Cached display lists hold buffers and declarations of this device, and
    // are keyed by the address of data that may not outlive it.
    vxClearDisplayListCache();
    if (PaletteTextureTable) {
        for (int i = 0; i < kVxPaletteTextures; ++i) delete PaletteTextureTable[i];
        delete[] PaletteTextureTable;
        PaletteTextureTable = nullptr;
    }
    vxPaletteTextures = nullptr;
    vxPaletteTextureCount = 0;
    delete SharedRenderTargetDepth;
    SharedRenderTargetDepth = nullptr;
    delete ScreenCopyTexture;
    ScreenCopyTexture = nullptr;
    delete ScreenCaptureTexture;
    ScreenCaptureTexture = nullptr;
    FreeNowLoadingTextures();
}

// ---------------------------------------------------------------- bridge

namespace vxport {
namespace {
float gVc[256][4];
float gPc[256][4];
VxMatrix4x4 gWorld = kIdentity4;
int gShaderMode = 0;
int gTexSource[8];
RenderDevice* Device() { return GetRenderDevice(); }

void Upload(int kind, int reg, const float* data, int floatCount) {
    if (reg < 0 || reg >= 256 || floatCount < 1) return;
    float(*regs)[4] = kind == 0 ? gVc : gPc;
    const int maxFloats = (256 - reg) * 4;
    if (floatCount > maxFloats) floatCount = maxFloats;
    std::memcpy(&regs[reg][0], data, static_cast<size_t>(floatCount) * sizeof(float));
    if (RenderDevice* d = Device()) d->SetShaderConstants(kind, reg, &regs[reg][0], floatCount);
}
}  // namespace

void SetVertexConstants(int reg, const float* data, int n) { Upload(0, reg, data, n); }
void SetPixelConstants(int reg, const float* data, int n) { Upload(1, reg, data, n); }
void SetVertexFloat(int reg, float x) {
    if (reg < 0 || reg >= 256) return;
    float v[4] = {x, gVc[reg][1], gVc[reg][2], gVc[reg][3]};
    Upload(0, reg, v, 4);
}
void SetPixelFloat(int reg, float x) {
    if (reg < 0 || reg >= 256) return;
    float v[4] = {x, gPc[reg][1], gPc[reg][2], gPc[reg][3]};
    Upload(1, reg, v, 4);
}
const float* VertexRegister(int reg) { return gVc[reg & 255]; }
const float* PixelRegister(int reg) { return gPc[reg & 255]; }

void SetChannelControl(int n, float enable, float ambient, float material, const float mask[4], float diffuse,
                       float atten) {
    if (n < 0 || n > 3) return;
    // Shadow copy of what the shader set uploads.
    gVc[40 + n][0] = material;
    gVc[52 + n][0] = enable;
    if (enable > 0.5f) {
        gVc[44 + n][0] = ambient;
        gVc[48 + n][0] = diffuse;
        gVc[56 + n][0] = atten;
        for (int i = 0; i < 4; ++i) gVc[70 + 4 * n + i][0] = mask[i];
    }
    vxSetChannelControl(n, enable, ambient, material, mask, diffuse, atten);
}

void LoadWorldMatrix(const VxMatrix4x4* m) {
    gWorld = *m;
    if (vxShaderSet) vxLoadWorldMatrix(m, vxShaderSet);
}
const VxMatrix4x4* WorldMatrix() { return &gWorld; }

void LoadTexMatrix(int slot, const VxMatrix4x4* m, int kind) {
    if (slot < 0 || slot > 7) return;
    VxMatrix4x4 t;
    vxTransposeMatrix4x4(m, &t);
    std::memcpy(&gVc[160 + 4 * slot][0], &t.m[0][0], sizeof t);
    if (slot == 0) gVc[140][0] = static_cast<float>(kind) + 0.5f;
    vxLoadTexMatrix(slot, m, kind);
}

void UploadLight(const VxLight* light, int slot) { vxUploadLight(light, slot); }

void SetShaderMode(int mode) {
    gShaderMode = mode;
    if (vxShaderSet) vxSetShaderMode(mode);
}
int ShaderMode() { return gShaderMode; }
uint32_t FeatureBits() { return ShaderFeatureBits; }

void SetFogParameters(const float color[4], int mode, float start, float end) {
    if (mode != 0) {
        const float f[4] = {static_cast<float>(mode), start, end, 0.0f};
        std::memcpy(gPc[50], f, sizeof f);
    } else {
        const float f[4] = {0.0f, 0.0f, 100000.0f, 0.0f};
        std::memcpy(gPc[50], f, sizeof f);
    }
    std::memcpy(gPc[51], color, 4 * sizeof(float));
    vxSetFogParameters(color, mode, start, end);
}

void BindPaletteTexture(RenderTexture* texture) { vxBindPaletteTexture(texture); }

void SetTexCoordSource(int stage, int source) {
    if (stage >= 0 && stage < 8) gTexSource[stage] = source;
}

void SetRenderState(int id, uint32_t value) {
    if (RenderDevice* d = Device()) d->SetRenderState(id, value);
}
void GetRenderState(int id, uint32_t* value) {
    if (RenderDevice* d = Device()) d->GetRenderState(id, value);
}

namespace {
float gViewport[4] = {0, 0, 640, 480};
float gScissor[4] = {0, 0, 640, 480};
}  // namespace

void SetViewportPixels(float x, float y, float w, float h, float nearZ, float farZ) {
    gViewport[0] = x;
    gViewport[1] = y;
    gViewport[2] = w;
    gViewport[3] = h;
    VxViewportRecord r{static_cast<uint32_t>(x),
                       static_cast<uint32_t>(y),
                       static_cast<uint32_t>(w),
                       static_cast<uint32_t>(h),
                       nearZ,
                       farZ};
    if (vxShaderSet) vxShaderSet->viewport = r;
    vxSetViewportRect(&r);
}
void GetViewportPixels(float out[4]) {
    if (Device()) {
        VxViewportRecord r{};
        vxGetViewportRect(&r);
        out[0] = static_cast<float>(r.x);
        out[1] = static_cast<float>(r.y);
        out[2] = static_cast<float>(r.width);
        out[3] = static_cast<float>(r.height);
        return;
    }
    std::memcpy(out, gViewport, sizeof gViewport);
}
void SetScissorPixels(float x, float y, float w, float h) {
    gScissor[0] = x;
    gScissor[1] = y;
    gScissor[2] = w;
    gScissor[3] = h;
    if (RenderDevice* d = Device()) d->SetScissor(ViewRect{x, y, w, h});
}
void GetScissorPixels(float out[4]) {
    if (RenderDevice* d = Device()) {
        ViewRect r{};
        d->GetScissor(&r);
        out[0] = r.x;
        out[1] = r.y;
        out[2] = r.width;
        out[3] = r.height;
        return;
    }
    std::memcpy(out, gScissor, sizeof gScissor);
}

void SetSampler(int stage, RenderTexture* texture, const uint32_t s[7]) {
    if (RenderDevice* d = Device()) {
        const SamplerStates st{s[0], s[1], s[2], s[3], s[4], s[5], s[6]};
        d->SetSamplerTexture(1, stage, texture, st);
    }
}

void ResetShadows() {
    std::memset(gVc, 0, sizeof gVc);
    std::memset(gPc, 0, sizeof gPc);
    gWorld = kIdentity4;
    gShaderMode = 0;
}
}  // namespace vxport
