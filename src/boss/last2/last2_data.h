// The second final boss's names of its own stage data: the arena, the body,
// the weak point, the super forms and the attacks look their data up in the
// data module by these names (through FindStageData of
// src/kernel/stage_data.h) under the prefix "korvaleLast2"; the sample tree
// and users' trees export the data under them.
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the object then draws a plain shape in
// place of its model (or runs without the table).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

// Each owner adds its items at the end of its own group, and their names at
// the same place of the name table in last2_data.cpp.
enum class Last2Data : uint16_t {
    // The arena: the space backdrop (a node, drawn with the "bgtex_space0"
    // lists), the planet node (its model turns about the node's position) and
    // the glow (a chunk node whose vertex colours take the time tint).
    Backdrop,
    Planet,
    Glow,
    // The body, its drawing and cameras.
    BodyTree,      // the boss tree (a node)
    BodyMotions,   // the 4 motion rows' motions (4 32-bit motion references)
    BodyNodes,     // the 27 marked-node rows (BL2NodePointRow)
    BodyTitle,     // the title caption (BossTitleDescriptor)
    CameraAppear,  // the camera paths (camera motions, VxMotion)
    CameraHit,
    CameraDefeat,
    GlowTree,  // the time-warning glow (a node)
    GlowKeys,  // its texture key animation (KeyAnimation)
    // The weak point and its particles.
    WeakTree,     // the weak point's tree (a node)
    WeakColours,  // its colour keys (a counted table of 32-bit ARGB words)
    // The super forms and their manager.
    // The beam cannons and the bomb volleys.
    BombNear,     // the near bomb model (a node)
    BombFar,      // the far bomb model, turned to the camera (a node)
    BeamSegment,  // a beam segment, 78.5 long along +z (a node)
    BombFlash,    // the launch flash's glow (a node)
    Count,
};
constexpr int kLast2DataCount = int(Last2Data::Count);

// The boss's finds (Name, Node, MeshNode, ChunkNode, Mesh, Texlist, Record,
// CountedTable by item).
StageItemFinds<Last2Data>& Last2Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Last2DataOverride[kLast2DataCount];
