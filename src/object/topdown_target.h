// A small render target that sees a scene from straight above: owners draw a
// model into it and register it as a projected point light, so that the
// picture falls on the ground and the models below (shades and ground marks).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_state.h"

namespace Ostrel::RenderCore {
class RenderTexture;
}

struct TopDownProjectionTarget {
    VxMatrix projection;  // world -> texture coordinates of the target
    VxTexBinding binding;
    uint32_t size;
    Ostrel::RenderCore::RenderTexture* texture;  // null without a render device
};
KORVALE_ASSERT_LAYOUT32(sizeof(TopDownProjectionTarget) == 84, "TopDownProjectionTarget is 84 bytes");

// Creates the size x size render texture (none without a render device) and
// records it with its binding. Always 1.
int32_t InitTopDownProjectionTarget(int32_t size, TopDownProjectionTarget* target);
// Releases the render texture.
void ReleaseTopDownProjectionTarget(TopDownProjectionTarget* target);
// Starts drawing into the target, seen from above the centre: x and z from
// -halfWidth to halfWidth round it. The target's projection maps a world point
// to (s, t) = (height / 2) x (its place in that square, -1..1) + depth x 0.05 + 0.5.
// Without a texture nothing is drawn (and false is returned).
bool BeginTopDownProjection(TopDownProjectionTarget* target, float halfWidth, float height, float depth,
                            const VxVector* centre);
// Back to the frame: its render target, viewport, scissor, projection, matrix and fog.
void EndTopDownProjection();
