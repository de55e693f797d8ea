// The plain built-in shapes the platforms draw when the stage data lacks
// their models: a box of one colour, every face in both windings.
#pragma once
#include <cstdint>

// A box of half sizes (hx, hy, hz) around the current matrix's origin; the
// colour is packed as the coloured-vertex drawing takes it.
void DrawPlatformPlainBox(float hx, float hy, float hz, uint32_t colour);
