// Stage 42's names of its own stage data. They are looked up in the data
// module under the prefix "korvaleStg42" through the finds below; the sample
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
// stg42_data.cpp.
enum class Stg42Data : uint16_t {
    Strip,  // a ground strip (a node tree of chunk models)
    StripList,
    Dome,  // the sky dome
    DomeList,
    Horizon,  // the horizon
    HorizonList,
    Body1,  // the first turning body (its node's position is where it stands)
    Body1List,
    Body2,  // the second turning body
    Body2List,
    Platform,       // the platform template: a node over a land collision model
    PlatformModel,  // the platform drawn: a node over a mesh model
    PlatformList,
    Fireball,  // the fireball (a chunk-model node)
    FireballList,
    FireballShape,  // the fireball's one-sphere shape table (one CollisionShape)
    Debris1,        // the burst's first debris model (pieces 0-4)
    Debris2,        // the rest
    DebrisList,
    Count,
};
constexpr int kStg42DataCount = int(Stg42Data::Count);

StageItemFinds<Stg42Data>& Stg42Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg42DataOverride[kStg42DataCount];
