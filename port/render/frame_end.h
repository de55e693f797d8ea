// The frame as a whole: the frame end and present, noticing a lost device and
// bringing it back, drawing into a texture, capturing the screen into a texture
// and drawing it again, the shader-mode switch, palette textures, material blend
// codes and the background (clear) colour.
#pragma once
#include <cstdint>

#include "port/render/render_device.h"

extern uint8_t DeviceLostFlag;
extern int32_t BlankFramePending;
extern int32_t NowLoadingOverlayActive;
extern int32_t NowLoadingOverlayCounter;
extern int32_t RenderToTextureActive;
extern uint8_t ForcedShaderModeFlag;
extern int32_t CurrentShaderMode;
extern Ostrel::RenderCore::RenderTexture* ScreenCaptureTexture;
extern Ostrel::RenderCore::RenderTexture* SharedRenderTargetDepth;
// Palette textures by palette number (the array and its size are given by the
// port drawing start-up).
extern Ostrel::RenderCore::RenderTexture** vxPaletteTextures;
extern int32_t vxPaletteTextureCount;
struct VxPalette {
    const uint16_t* entries;
    int32_t count;
};
extern VxPalette CurrentPalette;
extern int32_t PaletteTexturesMade;
extern uint32_t BackColor;  // 0x00RRGGBB
extern uint8_t BackColorRed, BackColorGreen, BackColorBlue, BackColorAlpha;
extern int32_t BackColorAverageEnabled;

class CDeviceLostFunc : public Ostrel::RenderCore::RenderDevice::OnDeviceLostFunc {
public:
    bool operator()() override;
};
class CDeviceResetFunc : public Ostrel::RenderCore::RenderDevice::OnDeviceResetFunc {
public:
    bool operator()() override;
};
extern CDeviceLostFunc DeviceLostFunctor;
extern CDeviceResetFunc DeviceResetFunctor;

// What the frame end reaches in neighbouring parts of the port, set by their
// owners when they start: the now-loading overlay and its loading-mode flag.
// Unset hooks are skipped. `drawTexture2D`, when set, replaces the port's
// rectangle drawer for the screen texture (tests watch what is drawn with it).
struct VxFrameHooks {
    void (*drawNowLoadingOverlay)() = nullptr;
    int (*loadingModeFlag)() = nullptr;
    void (*drawTexture2D)(Ostrel::RenderCore::RenderTexture* texture, float x, float y, float w, float h, float depth,
                          float s0, float t0, float s1, float t1, uint32_t rgba) = nullptr;
};
extern VxFrameHooks vxFrameHooks;

bool IsRenderingSuspended();
void vxPresentFrame();
void vxBeginRenderToTexture(Ostrel::RenderCore::RenderTexture* texture);
void vxEndRenderToTexture();
bool vxCreateScreenCaptureTexture();
bool vxCaptureScreenTexture();
void vxDrawScreenTexture(uint8_t alpha);
void vxSetShaderMode(int32_t mode);
void vxLoadPaletteTexture(int32_t n);
// The material blend codes of a flag word (bits 29-31 source, 26-28 destination).
void vxSetMaterialBlend(int32_t mode, int32_t which);
void vxApplyMaterialBlend(int32_t enable);
// The flag word vxSetMaterialBlend edits: the current render state's, or this one
// when it is set (tests).
extern uint32_t* vxMaterialBlendWord;
void vxSetBackColor(uint8_t red, uint8_t green, uint8_t blue);
void vxSetBackColorAverage(uint32_t a, uint32_t b, uint32_t c);
void vxEnableBackColorAverage();
void vxDisableBackColorAverage();
void vxUnpackColor(float out[4], uint32_t color);
struct VxMatrix4x4;
VxMatrix4x4* vxMakeDiagonalMatrix4x4(float a, float b, float c, float d);
