// The flat disc mesh the ground shades draw: a fan of unit radius in the x-z
// plane round the origin, facing up, white, its texture coordinates spanning
// the disc's square (0.5 + 0.5 x, 0.5 + 0.5 z). Drawn at a place, turned and
// scaled, with the current texture when one is set (else its vertex colour).
#pragma once
#include <cstdint>

#include "port/vx_immediate.h"
#include "port/vx_math.h"

// Ring vertices of the disc (the fan adds the centre and closes the ring).
constexpr int32_t kQtxDiscSegments = 24;

// A new disc mesh (one part, a fan of kQtxDiscSegments + 2 vertices), or null
// when the allocation fails. Freed with QTX_FreeDiscMesh.
VxMeshList* QTX_MakeDiscMesh();
void QTX_FreeDiscMesh(VxMeshList* mesh);
// Draws the mesh at the position, turned by the angles (Z, Y, X; zero skipped)
// and scaled: unlit, its vertex colour times the current texture when one is
// set, opaque. Nothing for a null mesh or argument.
void vxDrawMeshAt(const VxVector* position, const int32_t angles[3], const VxVector* scale, const VxMeshList* mesh);
