// The gardens' coarse map: per garden a grid of 32 columns by 40 rows of
// 10 x 10 cells, each holding a code 0 to 15 (1 plain ground, 8 and 9 near
// and in water; garden 2 also 2, 4 and 6). When a garden area starts, one
// list of cells per code is built; behaviours pick random destinations from
// a list and ask which code lies under a point.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

constexpr int kMapColumns = 32;
constexpr int kMapRows = 40;
constexpr int kMapCodes = 16;
constexpr int kMapListCells = 512;
constexpr int32_t kMapCodeGround = 1;
constexpr int32_t kMapCodeShore = 8;
constexpr int32_t kMapCodeWater = 9;

struct AL_MapCell {
    int32_t column;
    int32_t row;
};
struct AL_MapPointList {
    int32_t count;
    AL_MapCell cells[kMapListCells];
};
// List 0 is never filled.
extern AL_MapPointList AL_MapPointLists[kMapCodes];

// Clears the lists and fills them from the current garden's grid (areas 1 to
// 3; elsewhere they stay empty).
void AL_BuildMapPointLists();
// A random point inside a random cell of the list: x and z written, y left.
int32_t AL_RandomMapPoint(int32_t list, VxVector* out);
// The code under the point in the current garden; 0 outside the grid's
// bounds or outside the gardens.
int32_t AL_GetMapCell(const VxVector* point);
