// Ribbon trails that follow a moving object, view queries, the full-screen
// colour tint, periodic fade and blink curves. Trails are also offered to code
// outside the stages through the stage hook slots 1-3.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

// A trail: a ring of points in the view space of the frame that recorded them.
struct Trail {
    VxVector* points;  // capacity points, allocated apart
    int32_t capacity;
    int32_t start;  // the oldest point
    int32_t count;
    uint32_t lastFrame;  // frame counter at the last recording
};
KORVALE_ASSERT_LAYOUT32(sizeof(Trail) == 20, "Trail is 20 bytes");

// TrailStyle::flags.
constexpr uint32_t kTrailTextured = 0x1;
constexpr uint32_t kTrailCurveMask = 0x6;  // 2: t squared; 4: sin(t x 90 degrees); others linear
constexpr uint32_t kTrailOddFramesOnly = 0x8;

struct TrailStyle {
    uint32_t flags;
    float headWidth;
    float tailWidth;
    uint32_t headColour;  // ARGB
    uint32_t tailColour;
};
static_assert(sizeof(TrailStyle) == 20, "TrailStyle is 20 bytes");

// Most points a trail may hold (the ribbon's vertices are built in a fixed
// buffer of twice as many).
constexpr int32_t kTrailMaxPoints = 256;

// Header and zeroed points; null when either allocation fails or the count is
// not 1..kTrailMaxPoints. The style is not used.
Trail* AllocTrail(const TrailStyle* style, int32_t count);
void FreeTrail(const TrailStyle* style, Trail* trail);
// Draws the ribbon from the position (transformed by the current matrix) along
// the recorded points and records the position; a null style empties the trail.
void DrawTrail(const TrailStyle* style, Trail* trail, const VxVector* position);
// Ribbon vertices drawn since start-up (a diagnostic for the benchmarks).
extern uint32_t TrailRibbonVerticesDrawn;
void DrawTrailRibbon(const VxVector* position, const TrailStyle* style, Trail* trail);
void DrawTrailRibbonTextured(const VxVector* position, const TrailStyle* style, Trail* trail);
// Drops the oldest point: 1, or 0 when empty.
int32_t RingQueuePop(Trail* ring);

// The angles the current matrix turns by, as built by rotations about Z, then
// X, then Y (65,536 per turn).
void GetCurrentMatrixAngles(VxAngle3* out);

// Points of the current view.
// depth = -z of the point under the current matrix; 1 when depth >= -limit.
int32_t GetViewDepth(const VxVector* point, float limit, float* depth);
int32_t IsViewDepthInRange(const VxVector* point, float nearLimit, float farLimit);
// 1 when the running camera's eye lies within the range (squared distance).
int32_t IsNearCamera(const VxVector* point, float rangeSquared);

// A rectangle over the whole screen (the 640 x 480 layout widened to the
// window's aspect) in the colour; nothing when alpha is 0.
void DrawScreenTint(const uint32_t* argb);

// 1 - d / fade for d < fade, (d - on) / fade for on < d < on + fade, 1 from
// on + fade, else 0; d = frame counter mod period.
float PeriodicFadeValue(int32_t on, int32_t period, int32_t fade);
float PeriodicFadeValueAt(uint32_t frame, int32_t on, int32_t period, int32_t fade);
// A grey that blinks with the frame counter (period 80).
uint32_t BlinkingGreyColour();
uint32_t BlinkingGreyColourAt(uint32_t frame);

// Fills stage hook slots 1-3 with the trail calls; clears them when they still hold them.
void InstallTrailHooks();
void ReleaseTrailHooks();
using AllocTrailHookFn = Trail* (*)(const TrailStyle*, int32_t);
using DrawTrailHookFn = void (*)(const TrailStyle*, Trail*, const VxVector*);
using FreeTrailHookFn = void (*)(const TrailStyle*, Trail*);
