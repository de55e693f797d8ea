// Stage 17's names of its own stage data.
// It looks its own stage data up in the data module by these names (through
// FindStageData of src/kernel/stage_data.h) under the prefix "korvaleStg17";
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
// the same place of the name table in stg17_data.cpp.
enum class Stg17Data : uint16_t {
    // The module: the sky (a node tree) and its texture list, the visibility picture name.
    Sky,
    SkyTexlist,
    VisibilityPicture,
    // The shaking lanes: the lane template (other types), type 3's template, the intact and
    // cracked slabs (node over a mesh model, its chunk-model twin, texture list)
    // and the crack tree (a node whose children are the crack points).
    Lane,
    LaneRocking,
    LaneIntact,
    LaneIntactChunk,
    LaneIntactTexlist,
    LaneCracked,
    LaneCrackedChunk,
    LaneCrackedTexlist,
    LaneCrackTree,
    // The road props, the flying papers and the parked cars.
    // The three prop tables (counted RoadPropLooks rows), the lamp-chase glows,
    // a paper (chunk node) and its list, the sign boards (chunk nodes), the sand
    // barrier with its shape and 5-piece table, the sand pile (chunk twin, list,
    // shape motion, motion), the fan (body with the blade node) and its shape,
    // the parked cars' beacon glows and footprint box (8-vertex chunk).
    RobjModels,
    PoleModels,
    PoleChildModels,
    PropGlowTexlist,
    PaperNode,
    PaperTexlist,
    SignBoardNode,
    SignBoardTexlist,
    SignBoardLargeNode,
    SignBoardLargeTexlist,
    BarrierNode,
    BarrierTexlist,
    BarrierShape,
    BarrierPieces,
    SandNode,
    SandTexlist,
    SandShape,
    SandMotion,
    FanNode,
    FanTexlist,
    FanShape,
    CarBeaconTexlist,
    CarFootprintBox,
    // The roadside panel (PANEL, src/stg13/stg14_roadside.h).
    Panel,
    PanelTexlist,
    Count,
};
constexpr int kStg17DataCount = int(Stg17Data::Count);

// The stage's finds (Name, Node, MeshNode, ChunkNode, Mesh, Texlist, Record,
// CountedTable by item).
StageItemFinds<Stg17Data>& Stg17Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg17DataOverride[kStg17DataCount];
