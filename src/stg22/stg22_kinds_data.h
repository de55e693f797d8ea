// Stage 22's names of the stage data its placed kinds draw and collide with:
// the boxes and containers, the poison barrier, the shutter, the signal
// crates, the rail, the piston machine and the small kinds. They are looked
// up in the data module under the prefix "korvaleStg22" through the finds
// below; the sample tree and users' trees export the data under them.
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the object then draws a plain shape in
// place of its model (or runs without the table).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

// Each owner adds its items at the end of its own group, and their names at
// the same place of the name table in stg22_kinds_data.cpp.
enum class Stg22KindData : uint16_t {
    // The gravity boxes and containers.
    BoxModel,
    // The poison barrier, the shutter and the signal crates.
    PoisonSheet,
    // The rail, the piston machine, KAZ3 and the small kinds.
    RailModel,
    Count,
};
constexpr int kStg22KindDataCount = int(Stg22KindData::Count);

StageItemFinds<Stg22KindData>& Stg22KindFinds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg22KindOverride[kStg22KindDataCount];
