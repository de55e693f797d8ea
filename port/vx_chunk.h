// Chunk models: a list of 32-bit vertex chunks that fill the shared vertex
// work buffer and a list of 16-bit polygon chunks (materials, textures, blend
// and triangle strips indexing that buffer), drawn through the vertex stream.
// Also the three depth modes (opaque, alpha-tested, translucent) that the
// mesh models share.
#pragma once
#include <cstdint>

#include "platform/layout.h"

#include "port/vx_math.h"

struct VxTexDescriptor;
namespace Ostrel::RenderCore {
class RenderTexture;
}

// 24 bytes in loaded model data.
struct VxChunkModel {
    Ref32<int32_t> vlist;  // vertex chunks, or null
    Ref32<int16_t> plist;  // polygon chunks, or null
    float center[3];       // bounding sphere, model space
    float r;
};
static_assert(sizeof(VxChunkModel) == 24, "VxChunkModel is 24 bytes");

// One entry of the vertex work buffer.
struct VxWorkVertex {
    VxVector pos;
    VxVector nrm;
    uint32_t color;
    uint32_t spare;
};
static_assert(sizeof(VxWorkVertex) == 32, "work vertex is 32 bytes");
constexpr int kVxWorkVertexCount = 8192;
extern VxWorkVertex* vxWorkVertices;  // 256 KB, shared scratch

// Vertex chunk types.
enum : int {
    kVxChunkVertexColorPos = 35,  // position + packed colour
    kVxChunkVertexNormal = 41,    // position + normal
    kVxChunkVertexNormalColor = 42,
    kVxChunkVertexWeighted = 44,
    kVxChunkEnd = 255,
};
// Polygon chunk types.
enum : int {
    kVxPolyBlend = 1,
    kVxPolyCache = 4,
    kVxPolyDrawCached = 5,
    kVxPolyTextureFirst = 8,
    kVxPolyTextureLast = 15,
    kVxPolyMaterialFirst = 16,
    kVxPolyMaterialLast = 63,
    kVxPolyStrip = 64,
    kVxPolyStripUV = 65,
    kVxPolyStripUVHigh = 66,
    kVxPolyEnd = 255,
};
// Strip flag bits (strip chunk header >> 8).
enum : uint32_t {
    kVxStripNoLight = 0x01,
    kVxStripNoSpecular = 0x02,
    kVxStripBlend = 0x08,
    kVxStripEnvMap = 0x40,
    kVxStripTranslucent = 0x80,
};
constexpr int kVxCachedListSlots = 126;

// Depth modes.
enum : int {
    kVxZModeOpaque = 0,
    kVxZModeAlphaTest = 1,
    kVxZModeTranslucent = 2,
    kVxZModeNone = 3,
};

// ---- Override words set by game code ----
extern uint32_t VxStripFlagAndMask;
extern uint32_t VxStripFlagOrMask;
extern float VxColorOverride[4];  // alpha, red, green, blue
extern uint8_t VxForceBlend;
extern uint8_t VxForceDestBlend;
extern uint8_t VxZModeLock;
extern int VxEnvStripPixelFlag;
extern void (*VxChannelHook)(int);
// The chunk shader-mode word: 0 normally; a few cut-scene entities set 1
// around their draw. Set and put back by its callers; no drawer of this layer
// reads it.
extern int32_t VxChunkShaderMode;

// ---- Chunk draw state ----
extern uint8_t VxVertexFormatBits;  // bit 0 no normals, bit 1 vertex colours
extern uint32_t VxChunkBlendWord;
extern uint32_t VxChunkDirty;
extern uint32_t VxLastStripFlags;
extern const VxTexDescriptor* VxChunkTexture;  // the current texture's descriptor
extern int16_t* VxCachedLists[kVxCachedListSlots];
extern int VxCachedListCount;
extern int VxZMode;

void vxResetChunkDrawState();
// Draws with the world-matrix path when worldPath is true and the model is
// not in the drawn-model set; otherwise transforms vertices on the CPU.
int vxRenderChunkModel(VxChunkModel* model);
void vxSetChunkWorldPath(bool on);  // for one draw, set by vxDrawChunkModel
bool vxChunkWorldPath();

// Interpreters, reachable for tests and for other drawers.
void vxInterpretVertexChunks(const int32_t* vlist, bool cpuPath);
void vxInterpretPolygonChunks(const int16_t* plist);

void vxSetZModeOpaque();
void vxSetZModeAlphaTest();
void vxSetZModeTranslucent();
void vxReapplyZMode();

void vxBindChunkTexture(int textureNumber, uint32_t header);
void vxBindChunkTextureStage(int textureNumber, uint32_t header, int stage);

// Texturing switches of the chunk strip draws.
void vxTexturingOn();
void vxTexturingOff();
void vxTexturingOnStages(int n);

// Converts a float's value toward zero to a 64-bit integer and keeps the low
// 32 bits (0 for values that are not finite or out of the 64-bit range).
uint32_t vxFloatColorToPacked(float value);

// Binds a texture to a stage with console wrap and filter codes, a mip flag
// and a palette index (-1 none), as a texture binding record would.
void vxBindTextureParams(Ostrel::RenderCore::RenderTexture* texture, int wrapS, int wrapT, int minFilter, int magFilter,
                         int mip, int palette, int stage);
// Nesting limit of cached polygon lists drawn from cached lists.
constexpr int kVxCachedListDepth = 16;
