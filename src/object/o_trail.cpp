// Trails, view helpers and screen effects: see o_trail.h.
#include "src/object/o_trail.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "port/shell_state.h"
#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_screen2d.h"
#include "port/vx_texlist.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/objects.h"
#include "src/kernel/particlecore.h"

namespace {

constexpr const char* kTrailSource = "o_trail";

float Curve(uint32_t flags, float t) {
    switch (flags & kTrailCurveMask) {
        case 2: return t * t;
        case 4: return vxSin(static_cast<int32_t>(t * 16384.0f));
        default: return t;
    }
}

const VxVector& PointAt(const Trail* trail, int32_t i) { return trail->points[(trail->start + i) % trail->capacity]; }

// Records the view-space head: once per frame counter step since the last
// recording (at most 4), none while paused.
void RecordHead(const TrailStyle* style, Trail* trail, const VxVector& h) {
    if (SequenceState == 17) return;
    int64_t d = std::llabs(static_cast<int64_t>(GlobalFrameCounter) - static_cast<int64_t>(trail->lastFrame));
    if (d > 4) d = 4;
    if (d == 0 && ParticleFreeze != 0) {
        trail->start = trail->count = 0;
    } else {
        uint32_t frame = trail->lastFrame;
        for (int64_t k = 0; k < d; ++k, ++frame) {
            if ((style->flags & kTrailOddFramesOnly) != 0 && frame % 2 == 0) continue;
            trail->points[(trail->start + trail->count) % trail->capacity] = h;
            if (trail->count < trail->capacity) ++trail->count;
            else trail->start = (trail->start + 1) % trail->capacity;
        }
    }
    trail->lastFrame = GlobalFrameCounter;
}

VxColoredVertex3D ColouredScratch[2 * kTrailMaxPoints + 2];
VxTexturedVertex3D TexturedScratch[2 * kTrailMaxPoints + 2];

// The ribbon's vertices: the head pair, then one pair per segment midpoint.
template <class Emit>
int32_t BuildRibbon(const VxVector& h, const TrailStyle* style, const Trail* trail, Emit emit) {
    int32_t out = 0;
    const int32_t n = trail->count - 1;
    for (int32_t i = n; i >= 1; --i) {
        float t = static_cast<float>(i) / static_cast<float>(n);
        if (t < 0.0f) t = 0.0f;
        if (t > 1.0f) t = 1.0f;
        const float c = Curve(style->flags, t);
        const uint32_t colour = LerpColor(style->headColour, style->tailColour, 1.0f - c);
        const VxVector& a = PointAt(trail, i);
        const VxVector& b = PointAt(trail, i - 1);
        VxVector ab{a.x - b.x, a.y - b.y, a.z - b.z};
        const float len = vxVectorLength(&ab);
        if (!(len > 1.0f)) continue;
        const float w = ((style->headWidth - style->tailWidth) * c + style->tailWidth) / len;
        const VxVector o{w * (b.y - a.y), w * (a.x - b.x), 0.0f};
        if (out == 0) {
            emit(out++, VxVector{h.x - o.x, h.y - o.y, h.z - o.z}, style->headColour, 0.5f, 0.0f);
            emit(out++, VxVector{h.x + o.x, h.y + o.y, h.z + o.z}, style->headColour, 0.5f, 1.0f);
        }
        const VxVector m{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
        const float u = (1.0f - c) * 0.5f + 0.5f;
        emit(out++, VxVector{m.x - o.x, m.y - o.y, m.z - o.z}, colour, u, 0.0f);
        emit(out++, VxVector{m.x + o.x, m.y + o.y, m.z + o.z}, colour, u, 1.0f);
    }
    return out;
}

bool Usable(const Trail* trail) {
    return trail != nullptr && trail->points != nullptr && trail->capacity > 0 && trail->capacity <= kTrailMaxPoints;
}

// Draws already view-space vertices: the identity world matrix for the draw.
template <class Draw>
void DrawInViewSpace(Draw draw) {
    const bool pushed = vxPushMatrix() != 0;
    if (pushed) vxIdentityMatrix(nullptr);
    draw();
    if (pushed) vxPopMatrix();
}

}  // namespace

uint32_t TrailRibbonVerticesDrawn = 0;

Trail* AllocTrail(const TrailStyle*, int32_t count) {
    if (count <= 0 || count > kTrailMaxPoints) return nullptr;
    auto* trail = static_cast<Trail*>(CallocTagged(1, sizeof(Trail), kTrailSource, 40));
    if (trail == nullptr) return nullptr;
    trail->points =
        static_cast<VxVector*>(CallocTagged(static_cast<uint32_t>(count), sizeof(VxVector), kTrailSource, 43));
    if (trail->points == nullptr) {
        FreeTagged(trail, kTrailSource, 45);
        return nullptr;
    }
    trail->capacity = count;
    return trail;
}

void FreeTrail(const TrailStyle*, Trail* trail) {
    if (trail == nullptr) return;
    FreeTagged(trail->points, kTrailSource, 53);
    FreeTagged(trail, kTrailSource, 54);
}

void DrawTrail(const TrailStyle* style, Trail* trail, const VxVector* position) {
    if (!Usable(trail)) return;
    if (style == nullptr) {
        trail->start = trail->count = 0;
        return;
    }
    if (position == nullptr) return;
    if ((style->flags & kTrailTextured) != 0) DrawTrailRibbonTextured(position, style, trail);
    else DrawTrailRibbon(position, style, trail);
}

void DrawTrailRibbon(const VxVector* position, const TrailStyle* style, Trail* trail) {
    if (!Usable(trail) || style == nullptr || position == nullptr || vxCurrentMatrix() == nullptr) return;
    VxVector h;
    vxTransformPoint(vxCurrentMatrix(), &h, position);
    const int32_t n = BuildRibbon(h, style, trail, [](int32_t i, VxVector p, uint32_t colour, float, float) {
        ColouredScratch[i] = {p.x, p.y, p.z, colour};
    });
    if (n > 2) {
        TrailRibbonVerticesDrawn += static_cast<uint32_t>(n);
        DrawInViewSpace([n] {
            vxBeginPolygon3D(1);
            vxDrawColoredStrip3D(ColouredScratch, n);
        });
    }
    RecordHead(style, trail, h);
}

void DrawTrailRibbonTextured(const VxVector* position, const TrailStyle* style, Trail* trail) {
    if (!Usable(trail) || style == nullptr || position == nullptr || vxCurrentMatrix() == nullptr) return;
    VxVector h;
    vxTransformPoint(vxCurrentMatrix(), &h, position);
    const int32_t n = BuildRibbon(h, style, trail, [](int32_t i, VxVector p, uint32_t colour, float u, float v) {
        TexturedScratch[i] = {p.x, p.y, p.z, u, v, colour};
    });
    if (n > 2) {
        TrailRibbonVerticesDrawn += static_cast<uint32_t>(n);
        DrawInViewSpace([n] {
            vxPrepareTexturedDrawBlended();
            vxDrawTexturedStrip3D(TexturedScratch, n);
        });
    }
    RecordHead(style, trail, h);
}

int32_t RingQueuePop(Trail* ring) {
    if (ring == nullptr || ring->count <= 0 || ring->capacity <= 0) return 0;
    --ring->count;
    ring->start = (ring->start + 1) % ring->capacity;
    return 1;
}

void GetCurrentMatrixAngles(VxAngle3* out) {
    if (out == nullptr) return;
    *out = {0, 0, 0};
    VxMatrix* current = vxCurrentMatrix();
    if (current == nullptr) return;
    VxVector up{0.0f, 1.0f, 0.0f};
    vxTransformVector(&up, &up, current);
    out->z = static_cast<int32_t>(std::atan2(-up.x, up.y) * kRadiansToAngleF);
    const float rest = 1.0f - up.z * up.z;
    out->x = static_cast<int32_t>(std::atan2(up.z, std::sqrt(rest > 0.0f ? rest : 0.0f)) * kRadiansToAngleF);
    VxMatrix inverse;
    vxInvertMatrixTo(current, &inverse);
    vxRotateZ(&inverse, out->z);
    vxRotateX(&inverse, out->x);
    VxVector forward{0.0f, 0.0f, 1.0f};
    vxTransformVector(&forward, &forward, &inverse);
    out->y = static_cast<int32_t>(-std::atan2(forward.x, forward.z) * kRadiansToAngleF);
}

int32_t GetViewDepth(const VxVector* point, float limit, float* depth) {
    if (point == nullptr || vxCurrentMatrix() == nullptr) return 0;
    VxVector v;
    vxTransformPoint(vxCurrentMatrix(), &v, point);
    const float d = -v.z;
    if (depth != nullptr) *depth = d;
    return d >= -limit ? 1 : 0;
}

int32_t IsViewDepthInRange(const VxVector* point, float nearLimit, float farLimit) {
    float d = 0.0f;
    GetViewDepth(point, 0.0f, &d);
    if (point == nullptr || vxCurrentMatrix() == nullptr) return 0;
    return -nearLimit <= d && d <= farLimit ? 1 : 0;
}

int32_t IsNearCamera(const VxVector* point, float rangeSquared) {
    if (point == nullptr || CameraCurrent < 0 || CameraCurrent >= kCameraCount) return 0;
    const CameraState* state = CameraStates[CameraCurrent];
    if (state == nullptr) return 0;
    const float dx = state->eye.x - point->x, dy = state->eye.y - point->y, dz = state->eye.z - point->z;
    return dx * dx + dy * dy + dz * dz <= rangeSquared ? 1 : 0;
}

void DrawScreenTint(const uint32_t* argb) {
    if (argb == nullptr) return;
    const uint32_t colour = *argb;
    const uint32_t alpha = colour >> 24;
    if (alpha == 0) return;
    float widen = 0.0f;
    if (ScreenWidth > 0.0f && ScreenHeight > 0.0f) {
        const float aspect = (ScreenWidth / 640.0f) / (ScreenHeight / 480.0f);
        if (aspect > 1.0f) widen = 320.0f * (aspect - 1.0f);
    }
    const float left = -widen, right = 640.0f + widen;
    const VxScreenVertexColored corners[4] = {{left, 0.0f, 0.5f, colour},
                                              {right, 0.0f, 0.5f, colour},
                                              {left, 480.0f, 0.5f, colour},
                                              {right, 480.0f, 0.5f, colour}};
    vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
    if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | 0x94000000u;
    vxDrawPolygon2D(alpha == 255 ? 0 : 1, 4, corners);
    vxApplyFog();
}

float PeriodicFadeValueAt(uint32_t frame, int32_t on, int32_t period, int32_t fade) {
    if (period <= 0 || fade <= 0) return 0.0f;
    const int32_t d = static_cast<int32_t>(frame % static_cast<uint32_t>(period));
    float r = 0.0f;
    if (d < fade) r = 1.0f - static_cast<float>(d) / static_cast<float>(fade);
    else if (on < d && d < on + fade) r = static_cast<float>(d - on) / static_cast<float>(fade);
    else if (d >= on + fade) r = 1.0f;
    if (r < 0.0f) r = 0.0f;
    if (r > 1.0f) r = 1.0f;
    return r;
}

float PeriodicFadeValue(int32_t on, int32_t period, int32_t fade) {
    return PeriodicFadeValueAt(GlobalFrameCounter, on, period, fade);
}

uint32_t BlinkingGreyColourAt(uint32_t frame) {
    const uint32_t a = frame % 80;
    int32_t b = 255;
    if (a < 8) b = 255 - static_cast<int32_t>(static_cast<float>(a) * 0.125f * 255.0f);
    else if (a <= 40) b = 0;
    else if (a < 48) b = static_cast<int32_t>(static_cast<float>(a - 40) * 0.125f * 255.0f);
    const uint32_t g = static_cast<uint32_t>(b / 2 + 128);
    return 0xFF000000u + g * 0x010101u;
}

uint32_t BlinkingGreyColour() { return BlinkingGreyColourAt(GlobalFrameCounter); }

void InstallTrailHooks() {
    StageHooks[1] = reinterpret_cast<StageHook>(&AllocTrail);
    StageHooks[2] = reinterpret_cast<StageHook>(&DrawTrail);
    StageHooks[3] = reinterpret_cast<StageHook>(&FreeTrail);
}

void ReleaseTrailHooks() {
    if (StageHooks[1] == reinterpret_cast<StageHook>(&AllocTrail)) StageHooks[1] = nullptr;
    if (StageHooks[2] == reinterpret_cast<StageHook>(&DrawTrail)) StageHooks[2] = nullptr;
    if (StageHooks[3] == reinterpret_cast<StageHook>(&FreeTrail)) StageHooks[3] = nullptr;
}
