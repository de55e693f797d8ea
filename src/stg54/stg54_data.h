// Stage 54's names of its own stage data. They are looked up in the data
// module under the prefix "korvaleStg54" through the finds below; the sample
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
// stg54_data.cpp.
enum class Stg54Data : uint16_t {
    FlameModel,    // the flame: node of a camera-facing chunk model
    FlameTexlist,  // the flames' pictures (16)
    FlamePoints,   // the first node of the flame points' chain (sibling links)
    ShipTree,      // the ship: a tree of chunk models moved by its motion
    ShipTexlist,   // its texture list
    ShipMotion,    // its motion (200 frames)
    ShipLand,      // its collision model tree (a land node)
    ChimneyChain,  // the background chimneys' chain (sibling links), or none
    Count,
};
constexpr int kStg54DataCount = int(Stg54Data::Count);

StageItemFinds<Stg54Data>& Stg54Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg54DataOverride[kStg54DataCount];
