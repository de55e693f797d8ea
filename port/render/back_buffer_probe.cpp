#include "port/render/back_buffer_probe.h"

#include <vector>

#include "platform/d3d9/d3d9.h"
#include "port/render/render_device.h"

namespace Ostrel::RenderCore {

namespace {

// The back buffer as blue, green, red, alpha bytes, top row first.
bool ReadBackBufferBgra(std::vector<uint8_t>* bgra, uint32_t* w, uint32_t* h) {
    RenderDevice* device = GetRenderDevice();
    IDirect3DDevice9* native = device != nullptr ? device->GetNativeDevice() : nullptr;
    if (native == nullptr) return false;
    IDirect3DSurface9* back = nullptr;
    if (FAILED(native->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || back == nullptr) return false;
    const bool read = native->ReadRenderTarget(back, bgra, w, h);
    back->Release();
    return read && *w != 0 && *h != 0 && bgra->size() >= size_t(*w) * *h * 4;
}

}  // namespace

void SetRasterizingSkipped(bool skipped) { GetD3dTestSwitches().skipRasterizing = skipped; }

bool ReadBackBufferRgb(std::vector<uint8_t>* rgb, uint32_t* width, uint32_t* height) {
    if (rgb == nullptr || width == nullptr || height == nullptr) return false;
    std::vector<uint8_t> bgra;
    uint32_t w = 0, h = 0;
    if (!ReadBackBufferBgra(&bgra, &w, &h)) return false;
    rgb->resize(size_t(w) * h * 3);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        (*rgb)[i * 3 + 0] = bgra[i * 4 + 2];
        (*rgb)[i * 3 + 1] = bgra[i * 4 + 1];
        (*rgb)[i * 3 + 2] = bgra[i * 4 + 0];
    }
    *width = w;
    *height = h;
    return true;
}

bool ReadTextureRgb(RenderTexture* texture, std::vector<uint8_t>* rgb, uint32_t* width, uint32_t* height) {
    if (texture == nullptr || rgb == nullptr || width == nullptr || height == nullptr) return false;
    RenderDevice* device = GetRenderDevice();
    IDirect3DDevice9* native = device != nullptr ? device->GetNativeDevice() : nullptr;
    auto* base = dynamic_cast<IDirect3DBaseTexture9*>(texture->native);
    if (native == nullptr || base == nullptr || base->GetType() != D3DRTYPE_TEXTURE) return false;
    IDirect3DSurface9* level = nullptr;
    if (FAILED(base->GetSurfaceLevel(0, 0, &level)) || level == nullptr) return false;
    std::vector<uint8_t> bgra;
    uint32_t w = 0, h = 0;
    const bool read = native->ReadRenderTarget(level, &bgra, &w, &h);
    level->Release();
    if (!read || w == 0 || h == 0 || bgra.size() < size_t(w) * h * 4) return false;
    rgb->resize(size_t(w) * h * 3);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        (*rgb)[i * 3 + 0] = bgra[i * 4 + 2];
        (*rgb)[i * 3 + 1] = bgra[i * 4 + 1];
        (*rgb)[i * 3 + 2] = bgra[i * 4 + 0];
    }
    *width = w;
    *height = h;
    return true;
}

bool ProbeBackBuffer(float x0, float y0, float x1, float y1, BackBufferProbe* out) {
    if (out == nullptr) return false;
    *out = BackBufferProbe{};
    std::vector<uint8_t> bgra;
    uint32_t w = 0, h = 0;
    if (!ReadBackBufferBgra(&bgra, &w, &h)) return false;
    auto column = [w](float f) { return f <= 0.0f ? 0u : f >= 1.0f ? w : uint32_t(f * float(w)); };
    auto row = [h](float f) { return f <= 0.0f ? 0u : f >= 1.0f ? h : uint32_t(f * float(h)); };
    const uint32_t left = column(x0), right = column(x1), top = row(y0), bottom = row(y1);
    uint32_t sum = 2166136261u, lit = 0;
    for (uint32_t y = top; y < bottom; ++y)
        for (uint32_t x = left; x < right; ++x) {
            const uint8_t* p = bgra.data() + (size_t(y) * w + x) * 4;
            for (int c = 2; c >= 0; --c) sum = (sum ^ p[c]) * 16777619u;
            if ((p[0] | p[1] | p[2]) != 0) ++lit;
        }
    out->width = w;
    out->height = h;
    out->sum = sum;
    out->lit = lit;
    return true;
}

}  // namespace Ostrel::RenderCore
