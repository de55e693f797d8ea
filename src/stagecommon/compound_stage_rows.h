// The desert compound's runs of object-list rows (StageRowSpec), shared by the
// stages built on the compound's objects: KORVALE_COMPOUND_PROP_ROWS is its
// props, "TSUBO" to "OIL" (the wall's row loading `wall`), and
// KORVALE_COMPOUND_FENCE_ROWS its fences, corners, gold enemy and mats.
#pragma once
#include "src/stagecommon/stage_rows.h"

// clang-format off
#define KORVALE_COMPOUND_PROP_ROWS(wall) \
    {"TSUBO", "TSUBO", 0x02, 0, 0}, \
    {"HATA", "HATA", 0x02, 1, 640000}, \
    {"HATA2", "HATA2", 0x02, 1, 640000}, \
    {"DAI", "DAI", 0x02, 1, 640000}, \
    {"STAFF", "STAFF", 0x02, 1, 640000}, \
    {"PILLAR", "PILLAR", 0x02, 1, 1000000}, \
    {"HASHIRA", "HASHIRA", 0x02, 1, 1000000}, \
    {"KOTEIDAI", "KOTEIDAI", 0x02, 1, 1000000}, \
    {"UGOKIDAI", "UGOKIDAI", 0x0e, 1, 1000000}, \
    {"KAITEN", "KAITEN", 0x0e, 1, 1000000}, \
    {"WEED", "WEED", 0x02, 0, 0}, \
    {"WALL", wall, 0x02, 1, 640000}, \
    {"BLOCK", "BLOCK", 0x02, 1, 640000}, \
    {"OIL", "OIL", 0x02, 1, 9000000}

#define KORVALE_COMPOUND_FENCE_ROWS \
    {"FENCE", "FENCE", 0x02, 1, 360000}, \
    {"CORNER", "CORNER", 0x02, 1, 360000}, \
    {"E GOLD", "E GOLD", 2, 0x0004, 0}, \
    {"MAT", "MAT", 0x02, 1, 360000}
// clang-format on
