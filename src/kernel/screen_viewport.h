// The screen viewport: a rectangle of the 640 x 480 virtual screen with its own
// centre. It drives the graphics library's screen record, the device viewport
// and scissor, and the projection. The frame driver resets it to the whole
// screen each frame; split-screen drawing changes it; a save/restore pair
// brackets temporary changes. Also the helper that turns a unit direction into
// two 16-bit angles.
#pragma once
#include <cstdint>

#include "port/vx_view.h"

// Input record: the rectangle, the projection centre (kind 1) and the grid
// centre (kind 2).
struct ScreenViewportRecord {
    float x0, y0, x1, y1;
    float centerX, centerY;
    float gridCenterX, gridCenterY;
};
static_assert(sizeof(ScreenViewportRecord) == 32, "ScreenViewportRecord is 8 floats");

// Current state: size, the two centres and the edges in 32-pixel cells
// (floating-point quotients, not rounded).
struct ScreenViewport {
    float width, height;
    float centerX, centerY;
    float gridCenterX, gridCenterY;
    float leftCell, topCell, rightCell, bottomCell;
};
static_assert(sizeof(ScreenViewport) == 40, "ScreenViewport is 10 floats");

extern const ScreenViewportRecord FullScreenViewportRecord;  // (0, 0, 640, 480, 320, 240, 320, 240)
extern ScreenViewport CurrentScreenViewport;
// What the last ApplyScreenViewport chose (kept for callers and tests).
extern float AppliedViewportCenter[2];
extern float AppliedViewportSize[2];

struct SavedScreenViewport {
    VxScreen screen;
    ScreenViewport viewport;
    int32_t projectionAngle;
};
extern SavedScreenViewport SavedViewport;

void SetScreenViewport(const ScreenViewportRecord* record);
// Kind 0 the whole screen; 1 the projection centre and the rectangle's size;
// 2 the grid centre with the split-screen sizes. Any other kind does nothing.
void ApplyScreenViewport(int32_t kind);
void ResetScreenViewport();
void SaveScreenViewport();
void RestoreScreenViewport();

// Below this, |x| and |y| count as zero (0.002 at start).
extern float DirectionNearZeroLimit;
// Pitch and yaw (65,536 per turn) of a unit direction.
void VectorToAngles(int32_t* pitch, int32_t* yaw, float x, float y, float z);
