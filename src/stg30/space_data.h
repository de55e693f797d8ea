// The space stages' names of their own stage data (stage 30 and stage 40).
// Both stages run the same kinds over the same items, each looking them up
// in the data module under its own prefix ("korvaleStg30", "korvaleStg40")
// through its finds below; the sample tree and users' trees export the data
// under them. Stage 30's backdrop keeps its older names (stg30_data.h); the
// stages' music, bank code, motion list, paths and death zones use the
// common names of StageModuleData and StagePathNames.
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the object then draws a plain shape in
// place of its model (or runs without the table).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

// Each owner adds its items at the end of its own group, and their names at
// the same place of the name table in space_data.cpp.
enum class SpaceData : uint16_t {
    // Stage 40's module: its backdrop and planets, the wind ring and the
    // tunnel sound.
    BackdropA,
    // Grind rails and the stage rocket.
    RailG,
    // Burst debris and meteors.
    Burst0,
    // Gravity cylinders.
    CylinderBody0,
    // The fuse fireball, deck platforms, signs, lamps and pick-ups.
    FireBall,
    Count,
};
constexpr int kSpaceDataCount = int(SpaceData::Count);

// The stages' finds (Name, Node, MeshNode, ChunkNode, Mesh, Texlist, Record,
// CountedTable by item): stage 30's and stage 40's.
StageItemFinds<SpaceData>& Stg30Finds();
StageItemFinds<SpaceData>& Stg40Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are, one array per stage.
extern const void* Stg30SpaceOverride[kSpaceDataCount];
extern const void* Stg40SpaceOverride[kSpaceDataCount];
