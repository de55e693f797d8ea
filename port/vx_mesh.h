// Mesh models: indexed vertex arrays described by an attribute list, and
// meshes that carry typed material parameters and a display list each.
// Opaque meshes are drawn before translucent ones.
#pragma once
#include <cstdint>

#include "platform/layout.h"

// Vertex attribute entry, 16 bytes.
struct VxMeshAttr {
    uint8_t attr;        // 0xFF ends the list
    uint8_t compSize;    // bytes per element (the array's stride)
    uint16_t arraySize;  // bytes
    uint32_t flags;      // 0x100 colours scanned, 0x200 colours carry translucency
    Ref32<void> data;
    uint32_t spare;
};
static_assert(sizeof(VxMeshAttr) == 16, "attribute entry is 16 bytes");
enum : uint32_t { kVxMeshAttrScanned = 0x100, kVxMeshAttrTranslucent = 0x200 };
enum : uint8_t {
    kVxMeshAttrPosition = 1,
    kVxMeshAttrNormal = 2,
    kVxMeshAttrColor0 = 3,
    kVxMeshAttrColor1 = 4,
    kVxMeshAttrTex0 = 5,
    kVxMeshAttrEnd = 0xFF,
};

// Material parameter, 8 bytes.
struct VxMeshParam {
    uint8_t type;  // 0-10
    uint8_t pad[3];
    uint32_t data;
};
static_assert(sizeof(VxMeshParam) == 8, "mesh parameter is 8 bytes");
constexpr int kVxMeshParamTypes = 11;

// Mesh, 16 bytes.
struct VxMesh {
    Ref32<VxMeshParam> params;
    uint32_t paramCount;
    Ref32<uint8_t> dlist;
    uint32_t dlistSize;  // bytes
};
static_assert(sizeof(VxMesh) == 16, "mesh is 16 bytes");

// 36 bytes in loaded model data.
struct VxMeshModel {
    Ref32<VxMeshAttr> attrs;
    uint32_t spare;
    Ref32<VxMesh> opaque;
    Ref32<VxMesh> translucent;
    uint16_t opaqueCount;
    uint16_t translucentCount;
    float center[3];
    float r;
};
static_assert(sizeof(VxMeshModel) == 36, "VxMeshModel is 36 bytes");

// Pass mask: bit 0 opaque meshes, bit 1 translucent meshes.
extern uint8_t VxMeshPassMask;
extern uint8_t VxMeshTranslucentVertexColor;

// Material hooks (used with VxDrawFlags 0x80000).
struct VxMeshHooks {
    void (*channel)(int channel, int enable, int ambientSrc, int materialSrc, uint32_t lightMask, int diffuse,
                    int atten);
    void (*texCoordCount)(int count);
    void (*stage)(uint32_t data);
    void (*texGen)(uint32_t data);
    int channelOffset;
    uint32_t color[2];  // the two colour registers (types 6 and 7)
};
extern VxMeshHooks VxMeshMaterialHooks;

int vxDrawMeshModel(VxMeshModel* model);  // non-zero when culled
void vxResetMeshDrawState();
int vxDrawMeshLists(VxMeshModel* model);
// Runs one parameter through the cache (exposed for tests).
void vxApplyMeshParam(const VxMeshParam& param);
