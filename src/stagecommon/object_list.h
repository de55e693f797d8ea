// The object lists of the stages whose lists are stage data: rows read from the
// data module (little-endian, a count word then the rows) under the stage's
// name in the stage-data table, each row's name selecting the program's load
// function. A name the program has no object for yet loads a placeholder that
// only keeps to its range.
#pragma once
#include <cstdint>

#include "src/object/set.h"

// One row as stored in the data module: 32 bytes.
struct StageObjectRowData {
    uint8_t workFlags;
    uint8_t level;
    uint16_t flags;
    float rangeSquared;
    char name[24];  // NUL-padded; a name of 24 characters has no NUL
};
static_assert(sizeof(StageObjectRowData) == 32, "StageObjectRowData is 32 bytes");
constexpr uint32_t kStageObjectRowCapacity = 256;

// The load function of an object name: the common objects' and enemies', then
// those the listed stage modules add; else PlaceholderObjectExec.
TaskCallback FindObjectLoadFunction(const char* name);
// Keeps to its range (CheckRangeOutDefault) and does nothing else.
void PlaceholderObjectExec(Task* task);

// The stage's list from the data module (a tagged block holding the list, its
// rows and their names), or null when the stage has none or the module lacks it.
ObjectList* LoadStageObjectList(int32_t stage);
void FreeStageObjectList(ObjectList* list);
