// The static object lists of the duel arenas: rows written as a name, work
// flags, row flags and a range in units, built into a list whose rows all run
// at task level 2 with their ranges squared. KORVALE_DUEL_COMMON_ROWS is the
// run of common objects ("RING" to "LIGHT SW", rows 0 to 35) that the arenas'
// lists open with.
#pragma once
#include <cstdint>

#include "src/object/set.h"
#include "src/stagecommon/object_list.h"

struct RangedRowSpec {
    const char* name;  // the row's name, which selects its load function
    uint8_t workFlags;
    uint16_t flags;
    float range;  // units; squared in the row (0: the default range)
};

// clang-format off
#define KORVALE_DUEL_COMMON_ROWS \
    {"RING", 2, 0, 0}, \
    {"RING_LINEAR", 2, 0, 0}, \
    {"RING_CIRCLE", 2, 0, 0}, \
    {"SPRA", 2, 0, 0}, \
    {"SPRB", 2, 0, 0}, \
    {"3SPRING", 2, 0, 0}, \
    {"BIGJUMP", 6, 0, 0}, \
    {"KASOKU", 2, 0, 0}, \
    {"BUNCHIN", 6, 0, 0}, \
    {"IRONBALL2", 2, 0, 0}, \
    {"SWITCH", 2, 0, 0}, \
    {"ITEMBOX", 2, 0, 0}, \
    {"ITEMBOXAIR", 2, 0, 0}, \
    {"ITEMBOXBALLOON", 2, 0, 0}, \
    {"ITEMBOXBAL GEN", 2, 0, 0}, \
    {"UDREEL", 2, 0, 0}, \
    {"ORI", 2, 0, 0}, \
    {"DYNAMITE", 2, 0, 0}, \
    {"CONTWOOD", 2, 0, 0}, \
    {"CONTIRON", 2, 0, 0}, \
    {"SOLIDBOX", 2, 0, 0}, \
    {"ROCKET", 6, 0, 0}, \
    {"ROCKETMISSSILE", 6, 0, 0}, \
    {"HINTBOX", 2, 0, 0}, \
    {"MSGER", 3, 0, 0}, \
    {"SKULL", 2, 0, 0}, \
    {"SPHERE", 2, 0, 0}, \
    {"CCYL", 2, 0, 0}, \
    {"CCUBE", 2, 0, 0}, \
    {"CWALL", 2, 0, 0}, \
    {"CCIRCLE", 2, 0, 0}, \
    {"MODMOD", 2, 0, 0}, \
    {"DMYOBJ", 2, 0, 0}, \
    {"EFFOBJ0", 2, 0, 0}, \
    {"EFLENSF0", 2, 0x0002, 0}, \
    {"LIGHT SW", 2, 0, 0}
// clang-format on

// Builds `list` from `count` specs into `rows` once (a list already built is
// kept). `loadOf(i)` gives row i's own load function, or null for the one its
// name selects; with no `loadOf` every row loads by its name.
inline void BuildRangedObjectList(const RangedRowSpec* specs, int count, ObjectListRow* rows, ObjectList* list,
                                  TaskCallback (*loadOf)(int) = nullptr) {
    if (list->rows != nullptr) return;
    for (int i = 0; i < count; ++i) {
        const RangedRowSpec& r = specs[i];
        TaskCallback load = loadOf != nullptr ? loadOf(i) : nullptr;
        if (load == nullptr) load = FindObjectLoadFunction(r.name);
        rows[i] = {r.workFlags, 2, r.flags, r.range * r.range, load, r.name};
    }
    *list = {static_cast<uint32_t>(count), rows};
}
