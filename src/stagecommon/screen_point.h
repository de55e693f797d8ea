// Two small routines the fortress stage's objects share (its key, sandglass
// and door): a point's screen test and the distance in the ground plane.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

namespace fortress {

// 1 when the point, transformed by the current matrix, projects in front of
// the eye (ProjectViewPointToScreen) within 320 of the screen centre in x and
// within 240 in y; else 0 (also for a null point).
int32_t IsPointOnScreen(const VxVector* point);
constexpr float kScreenHalfWidth = 320.0f, kScreenHalfHeight = 240.0f;

// The distance of a and b in x and z only.
float HorizontalDistance(const VxVector& a, const VxVector& b);

}  // namespace fortress
