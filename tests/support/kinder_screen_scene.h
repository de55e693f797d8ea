// A screen scene whose pixels are read at points of the kindergarten's
// 640 x 480 screen space.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/screen_scene.h"

namespace kindertest {

class KinderScreenScene : public screentest::ScreenScene {
protected:
    // A pixel of a 640 x 480 screen point in a frame of the scene's size (the
    // height kept, the 4:3 middle centred), made opaque.
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        const float scale = float(height) / 480.0f;
        const int px = int(std::lround((float(width) - 640.0f * scale) / 2.0f + x * scale));
        const int py = int(std::lround(y * scale));
        return Pixel(frame, px, py) | 0xFF000000u;
    }
};

}  // namespace kindertest
