// The screen viewport and the direction-to-angles helper.
#include "src/kernel/screen_viewport.h"

#include <cmath>

#include "port/vx_angle.h"
#include "port/vx_state.h"
#include "src/kernel/kernel_hooks.h"

const ScreenViewportRecord FullScreenViewportRecord = {0.0f, 0.0f, 640.0f, 480.0f, 320.0f, 240.0f, 320.0f, 240.0f};
ScreenViewport CurrentScreenViewport = {640.0f, 480.0f, 320.0f, 240.0f,         320.0f,
                                        240.0f, 0.0f,   0.0f,   639.0f / 32.0f, 479.0f / 32.0f};
float AppliedViewportCenter[2] = {320.0f, 240.0f};
float AppliedViewportSize[2] = {640.0f, 480.0f};
SavedScreenViewport SavedViewport = {};
float DirectionNearZeroLimit = 0.002f;

namespace {

constexpr float kNear = 1.0f;
constexpr float kFar = 100000.0f;

// The device viewport and scissor for a centre and a size (virtual pixels).
void SetDeviceRectangle(float cx, float cy, float sx, float sy) {
    vxSetViewport(cx - sx / 2.0f, cy - sy / 2.0f, sx, sy, 0.0f, 1.0f);
    vxSetScissor(cx - sx / 2.0f, cy - sy / 2.0f, sx, sy);
}

// One axis of a kind-2 size: the full extent, the near split's far edge + 1,
// or the far split's near edge.
float GridSize(float extent, float full, float lowCell, float highCell, float lastCell, float low, float high) {
    if (extent == full) return full;
    if (lowCell == 0.0f) return full + 1.0f - high;
    if (highCell == lastCell) return low;
    return full;
}

}  // namespace

void SetScreenViewport(const ScreenViewportRecord* r) {
    if (!r) return;
    ScreenViewport& v = CurrentScreenViewport;
    v.width = r->x1 - r->x0;
    v.height = r->y1 - r->y0;
    v.centerX = r->centerX;
    v.centerY = r->centerY;
    v.gridCenterX = r->gridCenterX;
    v.gridCenterY = r->gridCenterY;
    v.leftCell = r->x0 / 32.0f;
    v.topCell = r->y0 / 32.0f;
    v.rightCell = (r->x1 - 1.0f) / 32.0f;
    v.bottomCell = (r->y1 - 1.0f) / 32.0f;
}

void ApplyScreenViewport(int32_t kind) {
    const ScreenViewport& v = CurrentScreenViewport;
    float cx, cy, sx, sy;
    switch (kind) {
        case 0: cx = 320.0f, cy = 240.0f, sx = 640.0f, sy = 480.0f; break;
        case 1: cx = v.centerX, cy = v.centerY, sx = v.width, sy = v.height; break;
        case 2: {
            cx = v.gridCenterX, cy = v.gridCenterY;
            const float x0 = v.leftCell * 32.0f, x1 = v.rightCell * 32.0f + 1.0f;
            const float y0 = v.topCell * 32.0f, y1 = v.bottomCell * 32.0f + 1.0f;
            sx = GridSize(v.width, 640.0f, v.leftCell, v.rightCell, 20.0f, x0, x1);
            sy = GridSize(v.height, 480.0f, v.topCell, v.bottomCell, 15.0f, y0, y1);
            break;
        }
        default: return;  // no centre and no size: nothing to apply
    }
    AppliedViewportCenter[0] = cx, AppliedViewportCenter[1] = cy;
    AppliedViewportSize[0] = sx, AppliedViewportSize[1] = sy;
    VxScreen screen = vxScreen;
    screen.cx = cx;
    screen.cy = cy;
    screen.w = sx;
    screen.h = sy;
    vxSetScreen(&screen);
    if (GameHooks.setDefaultStageLight != nullptr) GameHooks.setDefaultStageLight();
    SetDeviceRectangle(cx, cy, sx, sy);
    vxSetProjection(sx / sy, kNear, kFar);
}

void ResetScreenViewport() {
    SetScreenViewport(&FullScreenViewportRecord);
    ApplyScreenViewport(0);
}

void SaveScreenViewport() {
    SavedViewport.screen = vxScreen;
    SavedViewport.viewport = CurrentScreenViewport;
    SavedViewport.projectionAngle = vxProjection.fovX;
}

void RestoreScreenViewport() {
    vxScreen = SavedViewport.screen;
    CurrentScreenViewport = SavedViewport.viewport;
    const VxScreen& s = SavedViewport.screen;
    vxSetScreen(&s);
    SetDeviceRectangle(s.cx, s.cy, s.w, s.h);
    const ScreenViewport& v = CurrentScreenViewport;
    vxSetPerspective(SavedViewport.projectionAngle, v.width / v.height, kNear, kFar);
}

void VectorToAngles(int32_t* pitch, int32_t* yaw, float x, float y, float z) {
    const bool nearAxis = std::fabs(x) < DirectionNearZeroLimit && std::fabs(y) < DirectionNearZeroLimit;
    int32_t p, w;
    if (z > 0.99996f || (nearAxis && z > 0.0f)) {
        p = 0x4000, w = 0;
    } else if (z < -0.99996f || (nearAxis && z < 0.0f)) {
        p = 0xC000, w = 0;
    } else {
        p = static_cast<int32_t>(std::asin(z) * kAngleUnitsPerRadianF);
        w = static_cast<int32_t>(-std::atan2(x, y) * kAngleUnitsPerRadianF);
    }
    if (pitch) *pitch = p;
    if (yaw) *yaw = w;
}
