// An off-screen scene for the screen-drawing tests: a render device of a chosen
// size on OSMesa, the shader set over a freshly written obj.pak, port drawing
// started, the library's defaults and the viewport over the whole back buffer.
// The camera sits at the origin looking down -z with a 60-degree field of view.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"

namespace screentest {

class ScreenScene : public ::testing::Test {
protected:
    void SetUp() override { StartScene(640, 480); }
    void TearDown() override;
    // Starts (or restarts) the device and the drawing state at width x height.
    void StartScene(int width, int height);
    void ClearFrame(uint32_t color = 0xFF000000u);
    std::vector<uint8_t> Frame();
    uint32_t Pixel(const std::vector<uint8_t>& frame, int x, int y) const;

    int width = 0, height = 0;
    Ostrel::RenderCore::RenderDevice* device = nullptr;
    IDirect3DDevice9* d3d = nullptr;
    ShaderSet* shaders = nullptr;
};

// True when every channel of a and b differs by at most tolerance.
bool NearColor(uint32_t a, uint32_t b, int tolerance = 3);

}  // namespace screentest

struct VxTexlist;
namespace screentest {
// A one-entry texture list of a 4 x 4 ARGB texture, loaded into the test's
// texture table (global index 700 + n).
struct SolidTexlist {
    explicit SolidTexlist(uint32_t argb, int n = 0);
    // 4 x 4 texels given row by row, top row first.
    SolidTexlist(const uint32_t (&texels)[16], int n);
    ~SolidTexlist();
    VxTexlist* list();
    struct Impl;
    Impl* impl;
};
}  // namespace screentest
