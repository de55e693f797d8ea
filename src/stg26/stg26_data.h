// Stage 26's names of its own stage data.
// It looks its own stage data up in the data module by these names (through
// FindStageData of src/kernel/stage_data.h) under the prefix "korvaleStg26";
// the sample tree and users' trees export the data under them. The stage's
// music, bank code and motion list use the common names of StageModuleData;
// its effect table the common StageTable::SoundEffects.
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the object then draws a plain shape in
// place of its model (or runs without the table).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

// Each owner adds its items at the end of its own group, and their names at
// the same place of the name table in stg26_data.cpp.
enum class Stg26Data : uint16_t {
    // The module: the death zone, room lights, moving pieces, pool surface, the floating dirt, piece models, hint
    // table, candidate sets.
    DeathZone,
    RoomLightA,
    RoomLightB,
    MovingPiece1,
    MovingPiece2,
    MovingPiece3,
    MovingPiece4,
    MovingPieceTexlist1,
    MovingPieceTexlist2,
    MovingPieceTexlist3,
    MovingPieceTexlist4,
    PoolSurface,
    DirtTexlist,
    // Hiding volumes, the patrol robots and their eyes, the fog radar.
    // The loop (a PathRecord of kind 0 over 301 points), the robot's object tree and texture list, the searchlight
    // cone and the lamp (chunk nodes), the glow and puff texture lists, the eye and beam (chunk nodes) and their list.
    RobotLoop,
    RobotTree,
    RobotTexlist,
    RobotCone,
    RobotLamp,
    RobotGlowTexlist,
    RobotPuffTexlist,
    EyeModel,
    BeamModel,
    EyeTexlist,
    // Propellers and the small kinds (NOREN, ARROW, VASE, WARPCOLI, NOCOLSKULL).
    PropellerModels,   // PROPELLER: 3 ChamberModelRow rows (chunk models), one a variant
    Propeller2Models,  // PROPELLER2: the same
    ArrowBases,        // ARROW: 3 ChamberModelRow rows (mesh models: the marker on its base; its list)
    ArrowGlows,        // ARROW: 3 ChamberModelRow rows (chunk models: the glowing triangle)
    VaseModel,         // chunk model node
    VaseTexlist,
    NorenModel,  // mesh model node
    NorenTexlist,
    Count,
};
constexpr int kStg26DataCount = int(Stg26Data::Count);

// The stage's finds (Name, Node, MeshNode, ChunkNode, Mesh, Texlist, Record,
// CountedTable by item).
StageItemFinds<Stg26Data>& Stg26Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg26DataOverride[kStg26DataCount];
