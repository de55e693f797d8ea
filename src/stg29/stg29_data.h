// Stage 29's names of its own stage data. They are looked up in the data
// module under the prefix "korvaleStg29" through the finds below; the sample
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
// stg29_data.cpp.
enum class Stg29Data : uint16_t {
    Dome,                    // the sky dome (a VxObject tree of chunk models)
    DomeTexlist,             // its texture list (names of "bgtex29"'s textures)
    BodyA,                   // the first turning body (a VxObject node whose model is a chunk model)
    BodyATexlist,            // its texture list
    BodyB,                   // the second turning body
    BodyBTexlist,            // its texture list
    BackgroundTextureNames,  // the names of "bgtex29"\'s textures (the archive loads into them)
    Count,
};
constexpr int kStg29DataCount = int(Stg29Data::Count);

StageItemFinds<Stg29Data>& Stg29Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg29DataOverride[kStg29DataCount];
