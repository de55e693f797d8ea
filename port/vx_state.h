// The port's drawing state: light colour and spot set-up, lighting channels,
// channel colours, texture objects and their binding to stages, texture-
// coordinate generation, the matrix memory, projection upload and point
// projection, viewport and scissor in the 640 x 480 virtual screen, point
// size, face culling, blending, fog, and start-up and shut-down of port
// drawing. Each setter turns console-style codes into render-device states
// and shader constant registers.
#pragma once
#include <cstdint>

#include "platform/layout.h"

#include "port/vx_math.h"

namespace Ostrel::RenderCore {
class RenderTexture;
}
struct VxLight;

// 28 bytes.
struct VxTexBinding {
    Ostrel::RenderCore::RenderTexture* texture;
    int32_t wrapS;  // 0 clamp, 1 repeat, 2 mirror
    int32_t wrapT;
    int32_t minFilter;  // 0 nearest, 1-5 linear
    int32_t magFilter;
    int32_t mip;      // 0 or 1
    int32_t palette;  // -1 none
};
KORVALE_ASSERT_LAYOUT32(sizeof(VxTexBinding) == 28, "VxTexBinding is 28 bytes");

enum : int32_t { kVxWrapClamp = 0, kVxWrapRepeat = 1, kVxWrapMirror = 2 };

// Matrix memory: 21 slots addressed by ids that are multiples of 3 (slot =
// id / 3). Id 60 is the identity wherever an identity is asked for by id.
constexpr int kVxMatrixMemorySlots = 21;
constexpr int kVxIdentityMatrixId = 60;
extern VxMatrix4x4 vxMatrixMemory[kVxMatrixMemorySlots];

// Texture-binding override: bit 0 wrap s, bit 1 wrap t, bit 2 minification
// filter, bit 3 magnification filter come from the values below.
struct VxTexBindingOverride {
    uint8_t control;
    int32_t wrapS, wrapT, minFilter, magFilter;
};
extern VxTexBindingOverride vxTexBindingOverride;

// Palette textures by slot: the garden's creatures 0 to 31 own slots 3n to
// 3n + 2, so 96 in all.
constexpr int kVxPaletteTextures = 96;
extern Ostrel::RenderCore::RenderTexture** PaletteTextureTable;
extern Ostrel::RenderCore::RenderTexture* ScreenCopyTexture;
struct VxNowLoadingRecord {
    Ostrel::RenderCore::RenderTexture* texture;
    uint32_t spare[7];
};
KORVALE_ASSERT_LAYOUT32(sizeof(VxNowLoadingRecord) == 32, "loading-screen record is 32 bytes");
extern VxNowLoadingRecord* NowLoadingTextures[2];
extern int NowLoadingTextureCount;
extern VxLight* vxLightTable[5];
// The texture last bound through vxBindTexture.
extern Ostrel::RenderCore::RenderTexture* vxCurrentBoundTexture;

// ---- Lights and channels ----
void vxInitLightColor(VxLight* light, uint32_t packed);
void vxInitLightSpot(VxLight* light, int kind, float angleDegrees);
void vxSetLightingChannel(int channel, int enable, int ambientSrc, int materialSrc, uint32_t lightMask, int diffuse,
                          int atten);
void vxSetChannelMaterialColor(int channel, uint32_t packed);
void vxSetChannelAmbientColor(uint32_t packed);

// ---- Textures ----
// Kind 2 is a render target of width x height (16 bits each; none at 0) that
// shares the one depth surface of all targets (at least
// kVxSharedDepthMinSize square, grown to the largest target).
constexpr int kVxSharedDepthMinSize = 512;
Ostrel::RenderCore::RenderTexture* vxCreateTexture(int width, int height, int kind, int format);
void vxDeleteTexture(Ostrel::RenderCore::RenderTexture* texture);
void vxInitTexBinding(VxTexBinding* binding, Ostrel::RenderCore::RenderTexture* texture, int wrapS, int wrapT, int mip);
void vxSetTexBindingFilters(VxTexBinding* binding, int minFilter, int magFilter);
void vxBindTexture(const VxTexBinding* binding, int stage);
void vxSetTexCoordGen(int kind, int slot, int matrixId);
// The scratch image: a 768 x 192 picture of 32-bit ARGB pixels (the garden's
// message text) and the texture it is shown from. Both are null until their
// owner sets them; vxUploadScratchImage then does nothing.
constexpr int kVxScratchImageWidth = 768;
constexpr int kVxScratchImageHeight = 192;
extern const uint32_t* vxScratchImage;
extern Ostrel::RenderCore::RenderTexture* vxScratchTexture;
// Copies the image into the texture: whole rows into an A8R8G8B8 texture, pixel
// by pixel into an X8R8G8B8 one. A texture smaller than the image, of another
// format, or that cannot be locked gets nothing.
void vxUploadScratchImage();
void vxSetShaderConstInt(int reg, int value);
void vxSetShaderParamByte(int value);

// ---- Matrices and projection ----
void vxLoadPosMatrix(const VxMatrix* matrix, int matrixId);
void vxStoreTexMatrix(const VxMatrix* matrix, int matrixId);
// The 4x4 of a matrix id (the identity for id 60); null for ids out of range.
const VxMatrix4x4* vxMatrixOfId(int matrixId);
void vxLoadMatrixId(int matrixId);  // loads matrix memory of the id as the world matrix
void vxLoadProjectionMatrix(const VxMatrix4x4* projection);
struct VxViewportRect {
    float x, y, w, h, nearZ, farZ;
};
void vxProjectPointToViewport(const VxMatrix* modelView, const float p[7], const VxViewportRect* viewport,
                              const VxVector* point, float* outX, float* outY, float* outZ);

// ---- Screen ----
void vxSetViewport(float x, float y, float w, float h, float nearZ, float farZ);
void vxGetViewport(float out[6]);
void vxSetScissor(float x, float y, float w, float h);
void vxGetScissor(float out[4]);
void vxSetPointSize(int size);
void vxSetCullMode(int code);
void vxSetBlendFactors(int src, int dst, int mode);

// ---- Fog and colour ----
void vxSetFog(int mode, float start, float end, uint32_t packed);
uint16_t vxPackRGB565(uint8_t green, uint8_t red, uint8_t blue);

// ---- Start-up and shut-down ----
// Loads the loading-screen sign (caption in the text language, animation sheet)
// from the loading-screen archive into NowLoadingTextures; true when both were found.
bool vxLoadNowLoadingTextures();
void vxStartPortDrawing();
void vxStopPortDrawing();

// Window size that screen-space drawing scales the 640 x 480 virtual screen to
// (the shell's ScreenWidth and ScreenHeight).
float vxScreenWidth();
float vxScreenHeight();

// The drawing state's way to the shader set and the render device. Every
// constant register written here is kept in a shadow copy as well, which
// diagnostics and tests read.
namespace vxport {
void SetVertexConstants(int reg, const float* data, int floatCount);
void SetPixelConstants(int reg, const float* data, int floatCount);
void SetVertexFloat(int reg, float x);
void SetPixelFloat(int reg, float x);
const float* VertexRegister(int reg);  // four floats
const float* PixelRegister(int reg);
void SetChannelControl(int n, float enable, float ambient, float material, const float mask[4], float diffuse,
                       float atten);
void LoadWorldMatrix(const VxMatrix4x4* m);
const VxMatrix4x4* WorldMatrix();
void LoadTexMatrix(int slot, const VxMatrix4x4* m, int kind);
void UploadLight(const VxLight* light, int slot);
void SetFogParameters(const float color[4], int mode, float start, float end);
void BindPaletteTexture(Ostrel::RenderCore::RenderTexture* texture);
void SetShaderMode(int mode);
int ShaderMode();
uint32_t FeatureBits();
void SetTexCoordSource(int stage, int source);
void SetRenderState(int id, uint32_t value);
void GetRenderState(int id, uint32_t* value);
void SetViewportPixels(float x, float y, float w, float h, float nearZ, float farZ);
void GetViewportPixels(float out[4]);
void SetScissorPixels(float x, float y, float w, float h);
void GetScissorPixels(float out[4]);
void SetSampler(int stage, Ostrel::RenderCore::RenderTexture* texture, const uint32_t states[7]);
// Forgets the shadow copies (tests; a new device).
void ResetShadows();
}  // namespace vxport
