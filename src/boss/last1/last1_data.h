// The first final boss arena's names of its own stage data.
// It looks its own stage data up in the data module by these names (through
// FindStageData of src/kernel/stage_data.h) under the prefix "korvaleLast1";
// the sample tree and users' trees export the data under them.
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the object then draws a plain shape in
// place of its model (or runs without the table).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

// Each owner adds its items at the end of its own group, and their names at
// the same place of the name table in last1_data.cpp.
enum class Last1Data : uint16_t {
    // The arena, the defence flash, the body's drawing, the cameras and the
    // body parts.
    Water,
    // The body and its states: the tree, motions, partners, spheres.
    BodyTree,
    // The glide paths and the energy balls.
    BallCore,
    Count,
};
constexpr int kLast1DataCount = int(Last1Data::Count);

// The arena's finds (Name, Node, MeshNode, ChunkNode, Mesh, Texlist, Record,
// CountedTable by item).
StageItemFinds<Last1Data>& Last1Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Last1DataOverride[kLast1DataCount];
