// Plain platform shapes: see platform_shapes.h.
#include "src/stg34/platform_shapes.h"

#include "port/vx_immediate.h"

void DrawPlatformPlainBox(float hx, float hy, float hz, uint32_t colour) {
    const bool translucent = (colour >> 24) != 0xFF;
    vxBeginPolygon3D(translucent ? 1 : 0);
    const uint32_t c = colour;
    // Four sides as one strip, then the top and the bottom.
    const VxColoredVertex3D sides[10] = {{-hx, -hy, -hz, c}, {-hx, hy, -hz, c}, {hx, -hy, -hz, c}, {hx, hy, -hz, c},
                                         {hx, -hy, hz, c},   {hx, hy, hz, c},   {-hx, -hy, hz, c}, {-hx, hy, hz, c},
                                         {-hx, -hy, -hz, c}, {-hx, hy, -hz, c}};
    const VxColoredVertex3D top[4] = {{-hx, hy, -hz, c}, {-hx, hy, hz, c}, {hx, hy, -hz, c}, {hx, hy, hz, c}};
    const VxColoredVertex3D bottom[4] = {{-hx, -hy, -hz, c}, {-hx, -hy, hz, c}, {hx, -hy, -hz, c}, {hx, -hy, hz, c}};
    VxColoredVertex3D reversed[10];
    for (int i = 0; i < 10; ++i) reversed[i] = sides[i % 2 == 0 ? i + 1 : i - 1];
    const VxColoredVertex3D topReversed[4] = {top[1], top[0], top[3], top[2]};
    const VxColoredVertex3D bottomReversed[4] = {bottom[1], bottom[0], bottom[3], bottom[2]};
    vxDrawColoredStrip3D(sides, 10);
    vxDrawColoredStrip3D(reversed, 10);
    vxDrawColoredStrip3D(top, 4);
    vxDrawColoredStrip3D(topReversed, 4);
    vxDrawColoredStrip3D(bottom, 4);
    vxDrawColoredStrip3D(bottomReversed, 4);
}
