// The plain box the stand-ins of missing models draw (cars, stage objects, the
// ground shade): half sizes w x h x l over the current origin (from y 0 to 2h),
// in the colour times the tint (ARGB, channel by channel), translucent when the
// result's alpha is below 255.
#pragma once
#include <cstdint>

#include "src/kernel/stage_data.h"

void DrawCarBox(float w, float h, float l, uint32_t colour, uint32_t tint);

// A common object's model from the data module, or in its stead the plain box
// of half sizes w x h x l standing on y0, in the colour. False when the box
// stood in (the caller says so once).
bool DrawCommonModelOrBox(CommonModel which, float w, float h, float l, float y0, uint32_t colour);
