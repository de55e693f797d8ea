// Stage 14's names of its own stage data.
// It looks its own stage data up in the data module by these names (through
// FindStageData of src/kernel/stage_data.h) under the prefix "korvaleStg14";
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
// the same place of the name table in stg14_data.cpp.
enum class Stg14Data : uint16_t {
    // The module: the sky (a node tree) and its texture list, the visibility picture name.
    Sky,
    SkyTexlist,
    VisibilityPicture,
    BattleMusic,  // the two-player battle stream's name (a NUL-ended string)
    // The shaking lanes: the lane template, the intact and
    // cracked slabs (node over a mesh model, its chunk-model twin, texture list)
    // and the crack tree (a node whose children are the crack points).
    Lane,
    LaneIntact,
    LaneIntactChunk,
    LaneIntactTexlist,
    LaneCracked,
    LaneCrackedChunk,
    LaneCrackedTexlist,
    LaneCrackTree,
    // The roadside models, the road block and the placeable rail.
    RoadFamilyObjects,  // counted tables of RoadModelRow (src/stg13/stg14_roadside.h)
    RoadFamilyPoles,
    RoadFamilyArrows,
    ArrowLand,  // LandTemplate of the standable arrow child
    TollGate,
    TollGateTexlist,
    TollGateLand,
    Forked,
    ForkedTexlist,
    Panel,
    PanelTexlist,
    RoadBlock,
    RoadBlockTexlist,
    RoadBlockLamps,  // a node chain: the lamps are the first three nodes
    RoadBlockGlow,
    RailBlock,
    RailBlockTexlist,
    Count,
};
constexpr int kStg14DataCount = int(Stg14Data::Count);

// The stage's finds (Name, Node, MeshNode, ChunkNode, Mesh, Texlist, Record,
// CountedTable by item).
StageItemFinds<Stg14Data>& Stg14Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg14DataOverride[kStg14DataCount];
