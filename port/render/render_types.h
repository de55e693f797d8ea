// The render engine's own enumerations and records. No caller of the render
// device passes a Direct3D value: every engine value is mapped in exactly one
// place (render_types.cpp), forward by indexing a table of pairs and backward by
// scanning it (an absent Direct3D value gives engine value 0).
#pragma once
#include <cstdint>

namespace Ostrel::RenderCore {

enum RenderFormat : int32_t {
    kFormatUnknown = 0,
    kFormatR8G8B8 = 1,
    kFormatA8R8G8B8 = 2,
    kFormatX8R8G8B8 = 3,
    kFormatR5G6B5 = 4,
    kFormatX1R5G5B5 = 5,
    kFormatA1R5G5B5 = 6,
    kFormatA4R4G4B4 = 7,
    kFormatA8 = 8,
    kFormatA2B10G10R10 = 9,
    kFormatA8B8G8R8 = 10,
    kFormatA2R10G10B10 = 11,
    kFormatA16B16G16R16 = 12,
    kFormatL8 = 13,
    kFormatDXT1 = 14,
    kFormatDXT2 = 15,
    kFormatDXT3 = 16,
    kFormatDXT4 = 17,
    kFormatDXT5 = 18,
    kFormatD16Lockable = 19,
    kFormatD32 = 20,
    kFormatD24S8 = 21,
    kFormatD24X8 = 22,
    kFormatD16 = 23,
    kFormatD32FLockable = 24,
    kFormatR16F = 25,
    kFormatG16R16F = 26,
    kFormatA16B16G16R16F = 27,
    kFormatR32F = 28,
    kFormatG32R32F = 29,
    kFormatA32B32G32R32F = 30,
};
enum BlendFactor : int32_t {
    kBlendZero = 0,
    kBlendOne,
    kBlendSrcColor,
    kBlendInvSrcColor,
    kBlendSrcAlpha,
    kBlendInvSrcAlpha,
    kBlendDestAlpha,
    kBlendInvDestAlpha,
    kBlendDestColor,
    kBlendInvDestColor
};
enum CompareFunc : int32_t {
    kCmpNever = 0,
    kCmpLess,
    kCmpEqual,
    kCmpLessEqual,
    kCmpGreater,
    kCmpNotEqual,
    kCmpGreaterEqual,
    kCmpAlways
};
enum StencilOp : int32_t {
    kStencilKeep = 0,
    kStencilZero,
    kStencilReplace,
    kStencilIncrSat,
    kStencilDecrSat,
    kStencilInvert,
    kStencilIncr,
    kStencilDecr
};
enum CullMode : int32_t { kCullNone = 0, kCullCw = 1, kCullCcw = 2 };
enum FillMode : int32_t { kFillPoint = 0, kFillWireframe = 1, kFillSolid = 2 };
enum ShadeMode : int32_t { kShadeFlat = 0, kShadeGouraud = 1 };
enum PrimitiveType : int32_t {
    kPrimPointList = 0,
    kPrimLineList,
    kPrimLineStrip,
    kPrimTriangleList,
    kPrimTriangleStrip,
    kPrimTriangleFan
};
enum TextureAddress : int32_t { kAddressWrap = 0, kAddressMirror, kAddressClamp, kAddressBorder, kAddressMirrorOnce };
enum TextureFilter : int32_t { kFilterNone = 0, kFilterPoint, kFilterLinear, kFilterAnisotropic };
enum MemoryPool : int32_t { kPoolDefault = 0, kPoolManaged = 1, kPoolSystemMem = 2 };
enum MultiSampleType : int32_t { kMultiSampleNone = 0, kMultiSampleNonMaskable, kMultiSample2, kMultiSample4 };
enum LockMode : int32_t { kLockNone = 0, kLockDiscard = 1, kLockReadOnly = 2, kLockNoOverwrite = 3 };
enum ClearFlags : uint32_t { kClearTarget = 1, kClearDepth = 2, kClearStencil = 4 };
enum ImageFileFormat : int32_t {
    kImageBmp = 0,
    kImageJpg,
    kImageTga,
    kImagePng,
    kImageDds,
    kImagePpm,
    kImageDib,
    kImageHdr,
    kImagePfm
};
enum DeclUsage : int32_t {
    kUsagePosition = 0,
    kUsageBlendWeight,
    kUsageBlendIndices,
    kUsageNormal,
    kUsagePSize,
    kUsageTexCoord,
    kUsageTangent,
    kUsageBinormal,
    kUsageTessFactor,
    kUsageColor,
    kUsageFog,
    kUsageDepth,
    kUsageSample
};
// DeclType 0-17 are the Direct3D vertex element types of the same value.
enum DeclType : int32_t { kDeclFloat1 = 0, kDeclFloat2, kDeclFloat3, kDeclFloat4, kDeclColor, kDeclUnused = 17 };

enum RenderStateId : int32_t {
    kRsFillMode = 0,
    kRsShadeMode,
    kRsCullMode,
    kRsZEnable,
    kRsZFunc,
    kRsZWriteEnable,
    kRsAlphaTestEnable,
    kRsAlphaBlendEnable,
    kRsSrcBlend,
    kRsDestBlend,
    kRsAlphaFunc,
    kRsAlphaRef,
    kRsStencilEnable,
    kRsStencilFail,
    kRsStencilZFail,
    kRsStencilPass,
    kRsStencilFunc,
    kRsStencilRef,
    kRsStencilMask,
    kRsStencilWriteMask,
    kRsColorWriteEnable,
    kRsMultiSampleAntialias,
    kRsPointSize,
};
constexpr int kRenderStateCount = 23;

// The values ApplyDefaultRenderStates sets, by id.
extern const uint32_t kDefaultRenderStates[kRenderStateCount];

// Bits per pixel of a RenderFormat (4 for DXT1; 0 for 0 and ids outside 1-30).
int FormatBitsPerPixel(int32_t format);
inline bool IsBlockFormat(int32_t format) { return format >= kFormatDXT1 && format <= kFormatDXT5; }
// Primitives made of n vertices or indices.
int32_t PrimitiveCount(int32_t type, int32_t n);

// Forward and reverse mapping of every enumeration to Direct3D values.
uint32_t ToD3dFormat(int32_t format);
int32_t FromD3dFormat(uint32_t d3d);
uint32_t ToD3dBlend(int32_t v);
int32_t FromD3dBlend(uint32_t d3d);
uint32_t ToD3dCompare(int32_t v);
int32_t FromD3dCompare(uint32_t d3d);
uint32_t ToD3dStencilOp(int32_t v);
int32_t FromD3dStencilOp(uint32_t d3d);
uint32_t ToD3dCull(int32_t v);
int32_t FromD3dCull(uint32_t d3d);
uint32_t ToD3dFill(int32_t v);
int32_t FromD3dFill(uint32_t d3d);
uint32_t ToD3dShade(int32_t v);
int32_t FromD3dShade(uint32_t d3d);
uint32_t ToD3dPrimitive(int32_t v);
uint32_t ToD3dAddress(int32_t v);
uint32_t ToD3dFilter(int32_t v);
uint32_t ToD3dPool(int32_t v);
uint32_t ToD3dMultiSample(int32_t v);
int32_t FromD3dMultiSample(uint32_t d3d);
uint32_t ToD3dLockFlags(int32_t mode);
uint32_t ToD3dDeclUsage(int32_t v);
uint32_t ToD3dRenderState(int32_t id);

struct DeviceCreateParams {
    int32_t backBufferFormat;    // RenderFormat; start-up passes 2
    int32_t depthStencilFormat;  // RenderFormat; start-up passes 21
    int32_t width;
    int32_t height;
    void* window;  // the focus window: an SDL window made for GL, or null for off-screen
    uint8_t fullScreen;
    uint8_t vsync;
    int32_t refreshRate;
    int32_t adapter;
    int32_t multiSample;  // MultiSampleType
    int32_t reserved[2];
};

struct DeviceSettings {
    uint8_t windowed;
    int32_t width;
    int32_t height;
    int32_t backBufferFormat;
    int32_t depthStencilFormat;
    int32_t multiSample;
    uint8_t vsync;
};

struct DeviceCapsSummary {
    int32_t maxTextureWidth, maxTextureHeight;
    int32_t constant8, constant64, constantMinus1;
    int32_t maxTextureWidth2, maxTextureHeight2, maxTextureWidth3, maxTextureHeight3;
    int32_t maxPrimitiveCount, maxVertexIndex, maxStreams;
    int32_t maxVertexShaderConst, maxVertexShaderConst2;
    uint8_t zero[64];
};

struct SamplerStates {
    uint32_t minFilter, magFilter, mipFilter, addressU, addressV, addressW, borderColor;
};

struct ViewRect {
    float x, y, width, height;
};

// One vertex element, six int32: stream (255 ends a list), offset, type, method, usage, usage index.
struct VertexElement {
    int32_t stream, offset, type, method, usage, usageIndex;
};
static_assert(sizeof(VertexElement) == 24, "vertex element is six int32");

}  // namespace Ostrel::RenderCore
