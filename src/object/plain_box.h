// The plain box the stand-ins of missing models draw (cars, stage objects, the
// ground shade): half sizes w x h x l over the current origin (from y 0 to 2h),
// in the colour times the tint (ARGB, channel by channel), translucent when the
// result's alpha is below 255.
#pragma once
#include <cstdint>

void DrawCarBox(float w, float h, float l, uint32_t colour, uint32_t tint);
