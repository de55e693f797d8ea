// Vertex deformer: gives a model node a private copy of its node, chunk model
// and vertex chunks, and recomputes the copy's vertex positions from the
// source's once a frame by the deformer's kind (wobble, bend, a trailing
// chain, swelling, jointed limbs, blends toward other shapes). The owner draws
// the copied node; the source data are never changed.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_object.h"

constexpr int kDeformChainPoints = 11;

// 316 bytes.
struct VertexDeformer {
    uint8_t kind;         // 0-19; 20 and above do nothing
    int16_t vertexCount;  // summed over all vertex chunks
    float factor;         // amplitude or blend factor; 0.9 at creation
    int32_t frequency;    // angle units per model unit, a second phase, or a countdown
    int32_t phase;        // angle units, used modulo 65536
    int32_t phaseStep;
    VxObject* source;
    VxObject* copy;    // the node to draw
    VxObject* shapeA;  // kind 8's target, kind 16's source (set by the owner)
    VxObject* shapeB;  // kind 9's target (set by the owner)
    float motion[3];   // the movement the chain kinds trail (set by the owner)
    uint32_t spare;
    float chain[kDeformChainPoints][3];
    float chainVelocity[kDeformChainPoints][3];
};
KORVALE_ASSERT_LAYOUT32(sizeof(VertexDeformer) == 316, "VertexDeformer is 316 bytes");

// Null when the node has no chunk model or an allocation fails (everything
// allocated so far is freed).
VertexDeformer* CreateVertexDeformer(VxObject* node);
// Frees the copies and the deformer (null: nothing); returns value unchanged.
int32_t FreeVertexDeformer(int32_t value, VertexDeformer* deformer);
void UpdateVertexDeformer(VertexDeformer* deformer);
