// Stage 49's names of its own stage data. They are looked up in the data
// module under the prefix "korvaleStg49" through the finds below; the sample
// tree and users' trees export the data under them. The stage's music, bank
// code, motion list, paths and death zones use the common names of
// StageModuleData and StagePathNames.
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the object then draws a plain shape in
// place of its model (or runs without the table).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

// Items are added with their names at the same place of the name table in
// stg49_data.cpp.
enum class Stg49Data : uint16_t {
    Sky,  // the sky
    Count,
};
constexpr int kStg49DataCount = int(Stg49Data::Count);

StageItemFinds<Stg49Data>& Stg49Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg49DataOverride[kStg49DataCount];
