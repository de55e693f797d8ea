// The breakable goal door's stage data ("GOALDOOR" of stages 35 and 36),
// looked up under the stage's prefix ("korvaleStg35", "korvaleStg36") and
// the door's item names ("BreakDoorIntact", ...). The finds are checked
// (src/stagecommon/stage_data_finds.h): a record is taken only when it lies
// whole in the data module; a miss is said once and the door draws a plain
// shape in its place (or flies no pieces).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

enum class BreakDoorData : uint16_t {
    Intact,        // node of a chunk model: the whole door
    Glow,          // node of a chunk model: the glow drawn over the intact door
    Damaged1,      // tree: the door with its first layer gone (drawn node by node)
    Damaged2,      // tree: the door with its second layer gone
    SmallPieces1,  // tree: the small reddish pieces of a hit (two sets)
    SmallPieces2,
    Layer1PanelsA,  // trees: the panels of the first layer (two trees)
    Layer1PanelsB,
    Layer2PanelsA,  // trees: the panels of the second layer
    Layer2PanelsB,
    Frame,    // tree: the door frame's pieces
    Rubble1,  // nodes of chunk models: the two rubble models
    Rubble2,
    DoorTexlist,  // the door's, its panels' and its small pieces' textures
    FrameTexlist,
    RubbleTexlist,
    Count,
};
constexpr int kBreakDoorDataCount = int(BreakDoorData::Count);

// The finds of a stage's door (stages 35 and 36; any other stage: 36's).
StageItemFinds<BreakDoorData>& BreakDoorFinds(int32_t stage);
// Records the program supplies in place of the data module's (tests; null:
// the data module's), for every stage's finds.
extern const void* BreakDoorDataOverride[kBreakDoorDataCount];
// The item names after the stage's prefix, in the order of BreakDoorData.
inline constexpr const char* kBreakDoorItemNames[kBreakDoorDataCount] = {
    "BreakDoorIntact",        "BreakDoorGlow",          "BreakDoorDamaged1",      "BreakDoorDamaged2",
    "BreakDoorSmallPieces1",  "BreakDoorSmallPieces2",  "BreakDoorLayer1PanelsA", "BreakDoorLayer1PanelsB",
    "BreakDoorLayer2PanelsA", "BreakDoorLayer2PanelsB", "BreakDoorFrame",         "BreakDoorRubble1",
    "BreakDoorRubble2",       "BreakDoorTexlist",       "BreakDoorFrameTexlist",  "BreakDoorRubbleTexlist",
};
constexpr const char* BreakDoorItemName(BreakDoorData item) {
    return int(item) >= 0 && int(item) < kBreakDoorDataCount ? kBreakDoorItemNames[int(item)] : nullptr;
}
