// The plain box: see plain_box.h.
#include "src/object/plain_box.h"

#include "port/vx_object.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"

void DrawCarBox(float w, float h, float l, uint32_t colour, uint32_t tint) {
    // The colour times the tint, channel by channel.
    uint32_t c = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t a = (colour >> shift) & 0xFF, b = (tint >> shift) & 0xFF;
        c |= ((a * b + 127) / 255) << shift;
    }
    const bool translucent = (c >> 24) != 0xFF;
    vxBeginPolygon3D(translucent ? 1 : 0);
    vxDrawColoredBox3D(-w, 0.0f, -l, w, 2.0f * h, l, c, false);
}

bool DrawCommonModelOrBox(CommonModel which, float w, float h, float l, float y0, uint32_t colour) {
    if (VxChunkModel* model = FindCommonModel(which)) {
        vxDrawChunkModel(model);
        return true;
    }
    if (vxPushMatrix()) {
        vxTranslate(vxCurrentMatrix(), 0.0f, y0, 0.0f);
        DrawCarBox(w, h, l, colour, 0xFFFFFFFFu);
        vxPopMatrix();
    }
    return false;
}
