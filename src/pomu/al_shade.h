// The garden's ground shades: every garden object registers a round shade at
// its place each frame; one task draws them all as discs into a top-down
// target and lays that picture on the ground as a projected point light that
// darkens where a disc was drawn.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/object/topdown_target.h"

struct Task;
struct VxMeshList;

constexpr int32_t kShadeCapacity = 64;
constexpr int32_t kShadeTargetSize = 480;
constexpr float kShadeRangeBase = 30.0f;  // the light's range is this + 30.0
constexpr float kShadeRangeExtra = 30.0f;
constexpr float kShadeRenderScale = 1.5f;
constexpr float kShadeDistance = 30.0f;  // the target's centre ahead of the camera
constexpr float kShadeDiscScale = 5.0f;  // a disc's radius is this x the shade's size
// The shade texture list's file.
constexpr const char* kShadeTexlistName = "al_mm_kage";

struct AL_Shade {
    float x, z, size;
};

// The shade task's record (880 bytes in the 32-bit flavour).
struct AL_ShadeRecord {
    int32_t targetSize;               // 480
    float rangeBase;                  // 30.0
    float renderScale;                // 1.5
    int32_t enabled;                  // 1
    float distance;                   // 30.0 ahead of the camera
    int32_t count;                    // shades registered this frame
    AL_Shade shades[kShadeCapacity];  // each (0, 0, 5.0) at start
    TopDownProjectionTarget target;   // projection, binding, size and the texture
    uint8_t spare[4];
};
KORVALE_ASSERT_LAYOUT32(sizeof(AL_ShadeRecord) == 880, "AL_ShadeRecord is 880 bytes");

// The shade task while it lives (null otherwise).
extern Task* AL_ShadeTask;

// Creates the shade task (level 2, an ObjectWork) and its record, target and
// disc; loads the shade texture list. The task, or null when it or its work
// or record cannot be made (nothing is kept then).
Task* AL_CreateShadeTex();
// Adds a shade at the point's x and z: while the shade task lives and fewer
// than 64 are registered this frame; a 65th is dropped.
void AL_RegisterShade(const VxVector* point, float size);
// The task's record (null without the task).
AL_ShadeRecord* AL_ShadeRecordOf(Task* task);

// The task's parts (exported for the display passes and tests).
void AL_ExecShadowTex(Task* task);
void AL_RenderShadeTex(Task* task);
void AL_ShadeTexDestroy(Task* task);
