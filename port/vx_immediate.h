// Immediate geometry: untextured and textured 3D strips written straight into
// the vertex stream after one set-up call, the garden's mesh lists (vertex and
// material lists rather than console models), the textured screen rectangle of
// the movie bridge, and the motion-blend draw over pre-transformed models.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "port/vx_state.h"

struct VxObject;
struct VxMotionBlend;

// Input vertices.
struct VxColoredVertex3D {
    float x, y, z;
    uint32_t color;  // written as it is in memory
};
static_assert(sizeof(VxColoredVertex3D) == 16, "coloured immediate vertex is 16 bytes");

struct VxTexturedVertex3D {
    float x, y, z;
    float u, v;
    uint32_t color;
};
static_assert(sizeof(VxTexturedVertex3D) == 24, "textured immediate vertex is 24 bytes");

// 36 bytes.
struct MeshListVertex {
    float pos[3];
    float nrm[3];
    uint32_t color;  // red in bits 24-31, then green, blue, alpha in 0-7
    float u, v;
};
static_assert(sizeof(MeshListVertex) == 36, "MeshListVertex is 36 bytes");

struct MeshListMaterial {
    VxTexBinding binding;
    uint16_t vertexCount;  // vertices of its part
};

// The fields of a garden mesh object the drawer uses.
struct VxMeshList {
    int32_t partCount;
    MeshListVertex* vertices;
    uint32_t vertexCount;
    MeshListMaterial** materials;  // one per part, or null
    uint32_t materialCount;
};

void vxBeginPolygon3D(int32_t translucent);
void vxDrawColoredStrip3D(const VxColoredVertex3D* vertices, int32_t n);
// A box from (x0, y0, z0) to (x1, y1, z1) in one colour: the four sides as
// one strip round it, the top and (when asked) the bottom, each face also in
// the other winding so none is culled. The caller begins the polygons.
void vxDrawColoredBox3D(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t colour, bool withBottom);
// The plain stand-in box drawn where a model is missing: half sizes (hx, hy,
// hz) round the current matrix's origin, bottom included, in one colour; it
// begins its own polygons, blended when the colour's alpha is below 0xFF.
void vxDrawPlainBox3D(float hx, float hy, float hz, uint32_t colour);
void vxDrawTexturedStrip3D(const VxTexturedVertex3D* vertices, int32_t n);
void vxUnitMatrix();
// mode 0 fan, 1 triangles (per part), other strip.
void vxDrawMeshList(const VxVector* position, const int32_t rotation[3], const VxVector* scale, const VxMeshList* list,
                    int32_t mode);
void vxDrawTexturedRect(VxTexBinding* binding, float x, float y, float width, float height, float depth, float uLeft,
                        float vTop, float uRight, float vBottom, uint32_t color);
void vxDrawMotionBlendPreTransformed(const VxMotionBlend* blend, VxObject* object, float ratio);
