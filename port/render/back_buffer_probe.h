// A look at the frame being drawn: the render device's back buffer read back
// and summed over a rectangle, for the frame probes of scripted runs.
#pragma once
#include <cstdint>
#include <vector>

namespace Ostrel::RenderCore {

class RenderTexture;

struct BackBufferProbe {
    uint32_t width = 0, height = 0;  // the back buffer's size
    uint32_t sum = 0;                // FNV-1a over the rectangle's red, green and blue bytes, row by row
    uint32_t lit = 0;                // pixels of the rectangle that are not black
};

// Reads the current device's back buffer and probes the rectangle given in
// fractions of its size (x0, y0 inclusive, x1, y1 exclusive). False without a
// device or when the buffer cannot be read.
bool ProbeBackBuffer(float x0, float y0, float x1, float y1, BackBufferProbe* out);

// The whole back buffer as red, green, blue bytes, top row first. False without
// a device or when the buffer cannot be read.
bool ReadBackBufferRgb(std::vector<uint8_t>* rgb, uint32_t* width, uint32_t* height);

// A 2-D texture's first level as red, green, blue bytes, top row first, read
// back from the GL (the texels a draw samples, after their upload). Main
// thread; false without a device, for a texture of another kind or when it
// cannot be read.
bool ReadTextureRgb(RenderTexture* texture, std::vector<uint8_t>* rgb, uint32_t* width, uint32_t* height);

// While set, the device rasterises nothing: every draw does its other work
// (states, uploads), so a frame nobody looks at costs little. Probed runs use
// it for the frames between their probes.
void SetRasterizingSkipped(bool skipped);

}  // namespace Ostrel::RenderCore
