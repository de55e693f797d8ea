#include "src/kernel/fade.h"

#include "port/shell_state.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"

uint32_t FadeColour = 0;
float ScreenFadeDepth = kScreenFadeDefaultDepth;

namespace {

int Alpha() { return static_cast<int>(FadeColour >> 24); }
void SetAlpha(int alpha) { FadeColour = (FadeColour & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24); }

// One byte toward its target: a full step when it is further than a step away,
// else straight to the target. Returns true when it moved by a full step.
bool StepByte(int* value, int target, int step) {
    if (*value > target + step) {
        *value -= step;
        return true;
    }
    if (*value < target - step) {
        *value += step;
        return true;
    }
    *value = target;
    return false;
}

}  // namespace

int ScreenFadeStep() { return (FrameRateMode == 2 && CurrentTaskCallback == nullptr) ? 6 : 5; }

int ScreenFadeIn() {
    const int s = ScreenFadeStep();
    const int alpha = Alpha();
    if (alpha == 0) return 1;
    SetAlpha(alpha < s ? 0 : alpha - s);
    return 0;
}

int ScreenFadeOut() {
    const int s = ScreenFadeStep();
    const int alpha = Alpha();
    if (alpha == 255) return 1;
    SetAlpha(alpha > 255 - s ? 255 : alpha + s);
    return 0;
}

int ScreenFadeToAlpha(int target) {
    const int s = ScreenFadeStep();
    int alpha = Alpha();
    if (alpha == target) return 1;
    StepByte(&alpha, target, s);
    SetAlpha(alpha & 0xFF);
    return 0;
}

int ScreenFadeToColour(int alpha, int red, int green, int blue) {
    const int s = ScreenFadeStep();
    const int targets[4] = {alpha, red, green, blue};
    const int shifts[4] = {24, 16, 8, 0};
    bool moved = false;
    uint32_t colour = 0;
    for (int i = 0; i < 4; ++i) {
        int value = static_cast<int>((FadeColour >> shifts[i]) & 0xFFu);
        moved = StepByte(&value, targets[i], s) || moved;
        colour |= (static_cast<uint32_t>(value) & 0xFFu) << shifts[i];
    }
    FadeColour = colour;
    return moved ? 0 : 1;
}

FadeQuad MakeFadeQuad(uint32_t colour, float width, float height) {
    float widen = 0.0f;
    if (width > 0.0f && height > 0.0f) {
        const float aspect = (width / 640.0f) / (height / 480.0f);
        if (aspect > 1.0f) widen = 320.0f * (aspect - 1.0f);
    }
    const float left = 0.0f - widen;
    const float right = 640.0f + widen;
    FadeQuad q{};
    q.x[0] = left;
    q.y[0] = 0.0f;
    q.x[1] = right;
    q.y[1] = 0.0f;
    q.x[2] = left;
    q.y[2] = 480.0f;
    q.x[3] = right;
    q.y[3] = 480.0f;
    q.colour = colour;
    q.blended = (colour >> 24) < 255;
    return q;
}

void DrawScreenFade() {
    if (Alpha() == 0) return;
    const FadeQuad quad = MakeFadeQuad(FadeColour, ScreenWidth, ScreenHeight);
    VxScreenVertexColored corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = {quad.x[i], quad.y[i], ScreenFadeDepth, quad.colour};
    // Fog off for the draw; the blend codes of the material word are the standard
    // source-alpha blend, which the polygon uses when it is translucent.
    vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
    if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | 0x94000000u;
    vxDrawPolygon2D(quad.blended ? 1 : 0, 4, corners);
    vxApplyFog();
}
