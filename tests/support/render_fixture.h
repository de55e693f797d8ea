// An off-screen render device for tests: the start-up sequence with a 640 x 480
// back buffer on OSMesa, the shader set over a freshly written obj.pak, and pixel
// probes of what was drawn.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "port/render/render_device.h"

namespace rendertest {

// The parameters start-up passes: A8R8G8B8 back buffer, D24S8 depth, v-sync, no window.
Ostrel::RenderCore::DeviceCreateParams StartupParams(int width = 640, int height = 480);

// Reads the back buffer: B, G, R, A bytes, top row first.
std::vector<uint8_t> ReadBackBuffer(IDirect3DDevice9* device, uint32_t* w = nullptr, uint32_t* h = nullptr);
// The pixel at (x, y) from the top-left as 0xAARRGGBB.
uint32_t PixelAt(const std::vector<uint8_t>& bgra, uint32_t width, uint32_t x, uint32_t y);

// Makes a temporary game directory with resource/shader/win32/obj.pak (or
// without it) and enters it.
std::string EnterShaderGameDir(bool withShaderPak);

// Draws a quad of the position-colour format given in clip space through the
// vertex stream, with the current program.
void DrawClipSpaceQuad(float x0, float y0, float x1, float y1, uint32_t argb);

class RenderDeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    Ostrel::RenderCore::RenderDeviceDirectX9* device = nullptr;
    IDirect3DDevice9* d3d = nullptr;
};

}  // namespace rendertest
