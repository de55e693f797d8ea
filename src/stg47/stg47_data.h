// Stage 47's names of its own stage data. They are looked up in the data
// module under the prefix "korvaleStg47" through the finds below; the sample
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
// stg47_data.cpp.
enum class Stg47Data : uint16_t {
    Backdrop,         // the backdrop: node of a chunk model
    BackdropTexlist,  // its texture list
    Model2,           // the animated surface: node of a chunk model
    Model2Texlist,    // its texture list
    Model2Keys,       // its key animation
    Model3,           // the second animated model: node of a chunk model
    Model3Texlist,    // its texture list
    Model3Keys,       // its key animation
    WallLand,         // the wall's collision model tree (a land node)
    WallModel00,      // + 2 look + state: node of a chunk model (states 0-2, looks 0-1)
    WallModel01,
    WallModel02,
    WallModel10,
    WallModel11,
    WallModel12,
    WallTexlist00,  // + 2 look + state: the models' texture lists
    WallTexlist01,
    WallTexlist02,
    WallTexlist10,
    WallTexlist11,
    WallTexlist12,
    WallPieces0,  // + look: a counted table of crash pieces
    WallPieces1,
    Count,
};
constexpr int kStg47DataCount = int(Stg47Data::Count);

StageItemFinds<Stg47Data>& Stg47Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg47DataOverride[kStg47DataCount];
