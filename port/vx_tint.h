// The colour tint: pixel register 70 holds (red, green, blue, 1.0), which the
// pixel programs multiply their colour by. The tint comes from lists of time
// windows: inside a window its colour applies; within 30 time units of its edges
// the colour fades linearly to white; a gap shorter than 60 units between two
// windows stays white.
#pragma once
#include <cstdint>

struct TintWindow {
    float start;
    float end;
    float red, green, blue;
};
static_assert(sizeof(TintWindow) == 20, "TintWindow is 20 bytes");

constexpr int kTintRegister = 70;

// Register 70 = (value, value, value, 1.0).
void vxSetColorTint(float value);
// The tint of time t given the window that follows or contains t (next) and the
// one before it (previous); uploads it and returns it in rgb when given.
void UploadWindowTint(float t, int32_t between, const TintWindow* next, const TintWindow* previous,
                      float* rgb = nullptr);
// Finds t among count windows in ascending order and uploads its tint.
void ApplyTintWindows(const TintWindow* windows, int32_t count, float t, float* rgb = nullptr);
