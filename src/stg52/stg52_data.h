// Stage 52's names of its own stage data. They are looked up in the data
// module under the prefix "korvaleStg52" through the finds below; the sample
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
// stg52_data.cpp.
enum class Stg52Data : uint16_t {
    Sky,         // the sky (a mesh model tree)
    SkyTexlist,  // its texture list
    Count,
};
constexpr int kStg52DataCount = int(Stg52Data::Count);

StageItemFinds<Stg52Data>& Stg52Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg52DataOverride[kStg52DataCount];
