#include "port/vx_tint.h"

#include "port/vx_state.h"

namespace {

constexpr float kFadeUnits = 30.0f;

void UploadTint(float r, float g, float b) {
    const float value[4] = {r, g, b, 1.0f};
    vxport::SetPixelConstants(kTintRegister, value, 4);
}

// f + (1 - f) x channel for each channel of a window.
void Blend(float f, const TintWindow* w, float* out) {
    if (f > 1.0f) f = 1.0f;
    out[0] = f + (1.0f - f) * w->red;
    out[1] = f + (1.0f - f) * w->green;
    out[2] = f + (1.0f - f) * w->blue;
}

}  // namespace

void vxSetColorTint(float value) { UploadTint(value, value, value); }

void UploadWindowTint(float t, int32_t between, const TintWindow* next, const TintWindow* previous, float* rgb) {
    float c[3] = {1.0f, 1.0f, 1.0f};
    if (between == 0) {
        if (next != nullptr) {
            c[0] = next->red;
            c[1] = next->green;
            c[2] = next->blue;
        }
    } else if (next == nullptr) {
        if (previous != nullptr) Blend((t - previous->end) / kFadeUnits, previous, c);
    } else if (previous != nullptr) {
        if (next->start - previous->end >= 2.0f * kFadeUnits) {
            if (t - previous->end < kFadeUnits) Blend((t - previous->end) / kFadeUnits, previous, c);
            else if (next->start - t < kFadeUnits) Blend((next->start - t) / kFadeUnits, next, c);
        }
    } else if (next->start - t < kFadeUnits) {
        Blend((next->start - t) / kFadeUnits, next, c);
    }
    UploadTint(c[0], c[1], c[2]);
    if (rgb != nullptr) {
        rgb[0] = c[0];
        rgb[1] = c[1];
        rgb[2] = c[2];
    }
}

void ApplyTintWindows(const TintWindow* windows, int32_t count, float t, float* rgb) {
    int32_t i = 0;
    int32_t between = 1;
    for (; windows != nullptr && i < count; ++i) {
        if (t < windows[i].start) break;
        if (t <= windows[i].end) {
            between = 0;
            break;
        }
    }
    const TintWindow* next = (windows != nullptr && i < count) ? &windows[i] : nullptr;
    const TintWindow* previous = (windows != nullptr && i > 0) ? &windows[i - 1] : nullptr;
    UploadWindowTint(t, between, next, previous, rgb);
}
