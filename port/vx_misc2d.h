// Small graphics services: flat screen rectangles, loading a palette chunk into
// a palette record, a few matrix operations (subtracting from a saved matrix,
// clearing a translation, rotating Y-X-Z, mirroring across a plane), the
// parallel tests of the plane and line intersections, and the capsule-against-
// box overlap test.
#pragma once
#include <cstddef>
#include <cstdint>

#include "port/vx_math.h"

// Left x, top y, right x, bottom y; u at the left edge, v at the bottom edge,
// u at the right edge, v at the top edge.
struct VxScreenRect {
    float left, top, right, bottom;
    float uLeft, vBottom, uRight, vTop;
};

// The rectangle colour, red in the high byte down to alpha in the low byte.
extern uint32_t vxScreenRectColor;

struct VxPaletteRecord {
    void* entries;  // the caller's storage
    uint16_t format;
    uint16_t fields[3];
};

// The cached palette binding that loading a palette chunk forgets.
struct VxPaletteBindingCache {
    int32_t palette;
    int32_t texture;
    int32_t words[3];
};
extern VxPaletteBindingCache vxPaletteBindingCache;

// The saved matrix of the garden code that vxSubtractFromSavedMatrix updates.
extern VxMatrix vxGardenSavedMatrix;

struct VxCapsule {
    VxVector a, b;
    float radius;
};

void vxBeginScreenRect(int32_t textured);
void vxDrawScreenRect(const VxScreenRect* rect, float depth);
// 1 loaded; -1 when the chunk does not start with "GVPL", is shorter than its
// header or its own size says, or its entries do not fit `capacity` bytes.
int32_t vxLoadPaletteChunk(VxPaletteRecord* palette, void* chunk, size_t chunkBytes, size_t capacity);
void vxSubtractFromSavedMatrix(const VxMatrix* matrix);
void vxClearTranslation(VxMatrix* matrix);
void vxRotateYXZ(int32_t y, int32_t x, int32_t z);
void vxMirrorAcrossPlane(const VxPlane* plane);
int32_t vxArePlanesParallel(const VxPlane* a, const VxPlane* b);
int32_t vxIsLineParallelToPlane(const VxLine* line, const VxPlane* plane);
int32_t CapsuleIntersectsBox(const VxCapsule* capsule, const VxVector corners[8]);
