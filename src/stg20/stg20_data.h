// Stage 20's names of its own stage data. They are looked up in the data
// module under the prefix "korvaleStg20" through the finds below; the sample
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
// stg20_data.cpp.
enum class Stg20Data : uint16_t {
    Sky,         // the sky (a VxObject tree of chunk models), drawn at the camera's ground point
    SkyTexlist,  // its texture list (names of "bgtex12"'s textures)
    Sea,         // the sea (a VxObject node whose model is a chunk model), rippled and drawn in the sorted pass
    SeaOffset,   // the sea's offset from the camera's ground point (a VxVector)
    SeaTexlist,  // its texture list (names of "bgtex12"'s textures)
    BackgroundTextureNames,  // the names of "bgtex12"\'s textures (the archive loads into them)
    Count,
};
constexpr int kStg20DataCount = int(Stg20Data::Count);

StageItemFinds<Stg20Data>& Stg20Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg20DataOverride[kStg20DataCount];
