#include "port/render/frame_end.h"

#include <cstring>

#include "platform/crt.h"
#include "platform/d3d9/d3d9.h"
#include "port/shell_state.h"
#include "port/qtx_log.h"
#include "port/qtx_resource.h"
#include "port/render/deferred_release.h"
#include "port/render/shader_set.h"
#include "port/render/vertex_stream.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"

using Ostrel::RenderCore::GetRenderDevice;
using Ostrel::RenderCore::kCullNone;
using Ostrel::RenderCore::kFormatR5G6B5;
using Ostrel::RenderCore::kFormatX8R8G8B8;
using Ostrel::RenderCore::kLockDiscard;
using Ostrel::RenderCore::kPoolManaged;
using Ostrel::RenderCore::kRsCullMode;
using Ostrel::RenderCore::LockRecord;
using Ostrel::RenderCore::RenderDevice;
using Ostrel::RenderCore::RenderTargetSet;
using Ostrel::RenderCore::RenderTexture;

uint8_t DeviceLostFlag = 0;
int32_t BlankFramePending = 0;
int32_t NowLoadingOverlayActive = 0;
int32_t NowLoadingOverlayCounter = 0;
int32_t RenderToTextureActive = 0;
uint8_t ForcedShaderModeFlag = 0;
int32_t CurrentShaderMode = 0;
RenderTexture* ScreenCaptureTexture = nullptr;
RenderTexture* SharedRenderTargetDepth = nullptr;
RenderTexture** vxPaletteTextures = nullptr;
int32_t vxPaletteTextureCount = 0;
VxPalette CurrentPalette = {nullptr, 0};
int32_t PaletteTexturesMade = 0;
uint32_t BackColor = 0;
uint8_t BackColorRed = 0, BackColorGreen = 0, BackColorBlue = 0, BackColorAlpha = 0;
int32_t BackColorAverageEnabled = 0;
CDeviceLostFunc DeviceLostFunctor;
CDeviceResetFunc DeviceResetFunctor;
VxFrameHooks vxFrameHooks;
uint32_t* vxMaterialBlendWord = nullptr;

namespace {

VxMatrix4x4 g_diagonal{};

float WindowWidth() { return ScreenWidth; }
float WindowHeight() { return ScreenHeight; }

// The textured rectangle of the 640 x 480 virtual screen (the port's drawer,
// unless a test hooks in its own).
void DrawTexture2D(RenderTexture* texture, float x, float y, float w, float h, float depth, float s0, float t0,
                   float s1, float t1, uint32_t rgba) {
    if (vxFrameHooks.drawTexture2D) {
        vxFrameHooks.drawTexture2D(texture, x, y, w, h, depth, s0, t0, s1, t1, rgba);
        return;
    }
    QTXTexture record{};
    record.texture = texture;
    QTX_DrawTexture2D(&record, x, y, w, h, depth, s0, t0, s1, t1, rgba);
}

}  // namespace

bool CDeviceLostFunc::operator()() {
    if (RenderDevice* dev = GetRenderDevice()) dev->ReleaseDeviceResources();
    return true;
}

bool CDeviceResetFunc::operator()() {
    RenderDevice* dev = GetRenderDevice();
    if (vxShaderSet) vxShaderSet->OnDeviceReset();
    vxSetShaderMode(1);
    if (dev) {
        const float zero[4] = {};
        for (int r = 0; r < 8; ++r) dev->SetVectorConstant(1, r, zero);
    }
    // The light records are kept across the reset (the game sets its lights again
    // before it draws); fog and light 0 are uploaded anew.
    vxFogSettings.enable = 1;
    if (!vxFogSettings.lock) vxSetFog(vxFogSettings.mode, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
    if (vxLightTable[0]) {
        const uint32_t mask = vxLightMaskBits[0];
        const int slot = mask == 1 ? 0 : mask == 2 ? 1 : mask == 4 ? 2 : mask == 8 ? 3 : 255;
        vxUploadLight(vxLightTable[0], slot);
    }
    if (dev) {
        dev->RestoreDeviceResources();
        dev->SetRenderState(kRsCullMode, kCullNone);
    }
    return true;
}

bool IsRenderingSuspended() {
    if (WindowActive == 0) return true;
    if (DeviceLostFlag) {
        QTX_DebugPrint("check device lost! \n");
        RenderDevice* dev = GetRenderDevice();
        if (dev && dev->TestAndReset(&DeviceLostFunctor, &DeviceResetFunctor)) DeviceLostFlag = 0;
    }
    return DeviceLostFlag != 0;
}

void vxPresentFrame() {
    RenderDevice* dev = GetRenderDevice();
    if (!dev) return;
    if (BlankFramePending == 1) {
        dev->Clear(3, 0, 0.f, 0);
        BlankFramePending = 0;
    }
    if (NowLoadingOverlayActive) {
        ++NowLoadingOverlayCounter;
        const bool loadingMode = vxFrameHooks.loadingModeFlag && vxFrameHooks.loadingModeFlag();
        if (loadingMode) dev->Clear(7, 0xFF000000u, 1.f, 0);
        if (vxFrameHooks.drawNowLoadingOverlay) vxFrameHooks.drawNowLoadingOverlay();
        if (NowLoadingOverlayCounter >= 5) {
            NowLoadingOverlayCounter = 0;
            if (loadingMode) NowLoadingOverlayActive = 0;
        }
    }
    if (dev->Present() == D3DERR_DEVICELOST) DeviceLostFlag = 1;
    vxResetVertexStream();
    dev->Clear(7, 0xFF000000u, 1.f, 0);
    // Objects queued for release count one frame after each present.
    vxSweepDeferredReleases();
}

void vxBeginRenderToTexture(RenderTexture* texture) {
    RenderDevice* dev = GetRenderDevice();
    if (!texture || !dev) return;
    RenderTargetSet set;
    set.color[0] = texture;
    set.depth = SharedRenderTargetDepth;
    dev->PushRenderTargets(set);
    dev->Clear(3, 0, 1.f, 0);
    RenderToTextureActive = 1;
}

void vxEndRenderToTexture() {
    RenderToTextureActive = 0;
    if (RenderDevice* dev = GetRenderDevice()) dev->PopRenderTargets(true);
}

bool vxCreateScreenCaptureTexture() {
    delete ScreenCaptureTexture;
    ScreenCaptureTexture = new RenderTexture();
    const int32_t w = crt::FloatToInt(WindowWidth()), h = crt::FloatToInt(WindowHeight());
    if (w > 0 && h > 0) ScreenCaptureTexture->Create(1, w, h, 0, kFormatX8R8G8B8, 1, kPoolManaged, 0);
    return ScreenCaptureTexture->IsCreated();
}

bool vxCaptureScreenTexture() {
    RenderDevice* dev = GetRenderDevice();
    return dev && ScreenCaptureTexture && dev->CopyBackBufferToTexture(ScreenCaptureTexture);
}

void vxDrawScreenTexture(uint8_t alpha) {
    const float w = WindowWidth(), h = WindowHeight();
    if (!ScreenCaptureTexture || w <= 0.f || h <= 0.f) return;
    const float r = (w / 640.f) / (h / 480.f);
    DrawTexture2D(ScreenCaptureTexture, (r - 1.f) * -320.f, 0.f, r * 640.f, 480.f, 0.9f, 0.f, 0.f, 1.f, 1.f,
                  0xFFFFFF00u + alpha);
}

void vxSetShaderMode(int32_t mode) {
    if (ForcedShaderModeFlag) mode = CurrentShaderMode;
    else CurrentShaderMode = mode;
    switch (mode) {
        case 0: vxSelectProgramPair(0); break;
        case 1:
            if (ShaderFeatureBits <= 7) vxSelectProgramPair(1 + static_cast<int>(ShaderFeatureBits));
            break;
        case 2:
        case 3:
        case 4:
        case 5: vxSelectProgramPair(7 + mode); break;
        default: break;
    }
}

void vxLoadPaletteTexture(int32_t n) {
    if (!vxPaletteTextures || n < 0 || n >= vxPaletteTextureCount) return;
    RenderTexture*& t = vxPaletteTextures[n];
    if (!t) {
        t = new RenderTexture();
        if (n < 16) ++PaletteTexturesMade;
        if (!t->IsCreated()) t->Create(1, 256, 1, 1, kFormatR5G6B5, 1, kPoolManaged, 0);
    }
    LockRecord lr;
    if (!t->IsCreated() || !t->Lock(0, &lr, kLockDiscard)) return;
    for (int32_t i = 0; i < t->width; ++i) {
        const uint16_t v = (CurrentPalette.entries && i < CurrentPalette.count) ? CurrentPalette.entries[i] : 0;
        if (uint8_t* p = t->TexelAddress(lr, i, 0)) std::memcpy(p, &v, 2);
    }
    t->Unlock();
}

namespace {
// The flag word of the current render state, or the word a test points at.
uint32_t* MaterialBlendWord() {
    if (vxMaterialBlendWord) return vxMaterialBlendWord;
    return vxRenderState ? &vxRenderState->materialB : nullptr;
}
}  // namespace

void vxSetMaterialBlend(int32_t mode, int32_t which) {
    static const uint32_t kCodes[11] = {0, 7, 6, 2, 7, 2, 5, 3, 4, 2, 1};
    uint32_t* word = MaterialBlendWord();
    if (!word) return;
    uint32_t& w = *word;
    if (mode == 0) {
        w = (w & ~(7u << 29) & ~(7u << 26)) | (5u << 29) | (4u << 26);
        return;
    }
    if (mode < 1 || mode > 10) return;
    if (which == 0) w = (w & ~(7u << 29)) | (kCodes[mode] << 29);
    else w = (w & ~(7u << 26)) | (kCodes[mode] << 26);
}

void vxApplyMaterialBlend(int32_t enable) {
    const uint32_t* word = MaterialBlendWord();
    if (!word) return;
    vxSetBlendFactors(static_cast<int>((*word >> 29) & 7), static_cast<int>((*word >> 26) & 7), enable ? 1 : 0);
}

void vxSetBackColor(uint8_t red, uint8_t green, uint8_t blue) {
    BackColor = (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) | blue;
    BackColorRed = red;
    BackColorGreen = green;
    BackColorBlue = blue;
    BackColorAlpha = 0;
}

void vxSetBackColorAverage(uint32_t a, uint32_t b, uint32_t c) {
    if (!BackColorAverageEnabled) return;
    auto avg = [&](int shift) {
        return static_cast<uint8_t>((((a >> shift) & 255) + ((b >> shift) & 255) + ((c >> shift) & 255)) / 3);
    };
    vxSetBackColor(avg(16), avg(8), avg(0));
}

void vxEnableBackColorAverage() { BackColorAverageEnabled = 1; }
void vxDisableBackColorAverage() { BackColorAverageEnabled = 0; }

void vxUnpackColor(float out[4], uint32_t color) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<float>((color >> (8 * i)) & 255) / 255.0f;
}

VxMatrix4x4* vxMakeDiagonalMatrix4x4(float a, float b, float c, float d) {
    g_diagonal = VxMatrix4x4{};
    g_diagonal.m[0][0] = a;
    g_diagonal.m[1][1] = b;
    g_diagonal.m[2][2] = c;
    g_diagonal.m[3][3] = d;
    return &g_diagonal;
}
