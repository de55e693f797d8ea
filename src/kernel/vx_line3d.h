// The 3D line queue: segments and dots asked for during a frame's exec passes
// are gathered into up to eight groups (one per line kind and colour) held in
// the effect buffer, and each group is drawn in one batch by its display task
// "DrawLine3DExec". A group that finds itself empty at the start of a frame ends.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

constexpr int kLineGroupCount = 8;
constexpr uint32_t kLineGroupPoints = 512;

// 6,156 bytes; eight of them fill the effect buffer.
struct LineGroup {
    uint32_t count;  // points stored
    int32_t kind;
    uint32_t color;  // ARGB
    float points[kLineGroupPoints][3];
};
static_assert(sizeof(LineGroup) == 6156, "LineGroup is 6,156 bytes");

// The group tasks, one per slot (null: free). Each task keeps its slot number
// in its first spare word.
extern Task* LineGroupTasks[kLineGroupCount];
// The groups: the effect buffer, or null when it is not allocated.
LineGroup* LineGroups();

// Kinds 0-2 take a segment (six floats), kinds 3 and up one point.
void DrawLine3D(const float* points, const uint32_t* color, int32_t kind);
void DrawLine3DExec(Task* task);
void DrawLine3DSegments(Task* task);
void DrawLine3DPoints(Task* task);
void DrawLine3DDestructor(Task* task);
