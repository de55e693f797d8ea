// A grey floor for tests of lights that reach the ground: a 4 x 4 level
// quad of grey 160 at the origin and its lit grey seen face on, added to a
// model scene (`Scene` is a ModelScene or a fixture built on one).
#pragma once
#include <cstdint>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_view.h"
#include "tests/support/flat_quad.h"

namespace modeltest {

template <class Scene>
class LitFloorScene : public Scene {
protected:
    // The floor's grey at its middle, seen face on (the model turned a
    // quarter about X, so the world's up points at the camera), drawn after
    // `before` set the frame's lights.
    int FloorGrey(void (*before)()) {
        VxActiveLightMask = 0;
        vxSetAmbientColor(0.25f, 0.25f, 0.25f);
        this->ClearFrame();
        vxPushMatrix();
        vxRotateXTop(int32_t(90.0 * kDegreesToAngle), nullptr);
        if (before != nullptr) before();
        vxDrawChunkModel(&floor_.model);
        vxPopMatrix();
        const std::vector<uint8_t> frame = this->Frame();
        int px = 0, py = 0;
        this->Project(0.0f, 0.0f, &px, &py);
        return int(this->Pixel(frame, px, py) >> 8 & 0xFF);
    }
    FlatQuad floor_ = FlatQuad::Level(-2.0f, 2.0f, -2.0f, 2.0f, 0.0f, 160, 160, 160);
};

}  // namespace modeltest
