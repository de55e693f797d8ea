// Plain platform shapes: see platform_shapes.h.
#include "src/stg34/platform_shapes.h"

#include "port/vx_immediate.h"

void DrawPlatformPlainBox(float hx, float hy, float hz, uint32_t colour) {
    const bool translucent = (colour >> 24) != 0xFF;
    vxBeginPolygon3D(translucent ? 1 : 0);
    vxDrawColoredBox3D(-hx, -hy, -hz, hx, hy, hz, colour, true);
}
