// Stage 41's names of its own stage data. They are looked up in the data
// module under the prefix "korvaleStg41" through the finds below; the sample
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
// stg41_data.cpp.
enum class Stg41Data : uint16_t {
    LightModel,    // the light model (a chunk model node)
    LightTexlist,  // its one-texture list ("kd_nde_hikari1")
    Count,
};
constexpr int kStg41DataCount = int(Stg41Data::Count);

StageItemFinds<Stg41Data>& Stg41Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg41DataOverride[kStg41DataCount];
