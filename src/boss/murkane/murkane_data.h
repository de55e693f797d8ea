// The ghost boss arena's names of its own stage data.
// It looks its own stage data up in the data module by these names (through
// FindStageData of src/kernel/stage_data.h) under the prefix "korvaleMurkane";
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
// the same place of the name table in murkane_data.cpp.
enum class MurkaneData : uint16_t {
    // The arena: the door models.
    RisingDoor,
    SlidingDoor,
    // The boss: its tree, motions, silhouette, glow byte, title.
    BossTree,
    BossMotions,   // the 24-row motion table
    BossEyeNodeA,  // the nodes of the tree the boss follows
    BossEyeNodeB,
    BossBowlNode,
    BossSweepNode,
    BossShape5Node,
    BossExtraNode,
    BossTailNodeA,
    BossTailNodeB,
    BossSilhouette,        // the silhouette tree
    BossSilhouetteMotion,  // its 16-frame motion
    BossGlowByte,          // the glow's material byte
    BossTitle,             // the title descriptor (its glyph tables)
    // The fire, the companion, the eyes, the tail parts and the cameras.
    FireTexlist,
    Count,
};
constexpr int kMurkaneDataCount = int(MurkaneData::Count);

// The arena's finds (Name, Node, MeshNode, ChunkNode, Mesh, Texlist, Record,
// CountedTable by item).
StageItemFinds<MurkaneData>& MurkaneFinds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* MurkaneDataOverride[kMurkaneDataCount];
