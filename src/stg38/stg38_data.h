// Stage 38's names of its own stage data.
// It looks its own stage data up in the data module by these names (through
// FindStageData of src/kernel/stage_data.h) under the prefix "korvaleStg38";
// the sample tree and users' trees export the data under them. The stage's
// music, bank code and motion list use the common names of StageModuleData.
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the piece is then left out (the motes are
// drawn untextured).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

enum class Stg38Data : uint16_t {
    DeathZones,
    MoteTexlist,  // the one-texture mote list ("miu32_mi001")
    FenceModels,  // node of a chunk model; its siblings the rest of the list
    FenceTexlist,
    PoisonNodes,    // node whose child nodes are the poison surfaces (chunk models)
    PoisonTexlist,  // 13 textures
    WaterNodes,     // node whose child nodes are the water surfaces (chunk models)
    WaterTexlist,   // 14 textures
    // Atlas-animated scenery: trees whose child nodes carry models textured
    // with a 4 x 4 atlas (their first strip chunk's coordinates inside one
    // cell), drawn with SceneryTexlist; the name gives the areas.
    SceneryTexlist,
    Atlas600806,  // a cell every 2 frames
    Atlas600002,
    Atlas00c,
    Atlas1000,
    AtlasLate00c,  // the later pass's lists
    AtlasLate1800,
    AtlasLate1000,
    AtlasLate600000,
    GlowLayerUp,    // under water: the rising additive layer (areas 0x600806, a cell a frame)
    GlowLayerDown,  // its sinking layer
    // Motion models: a node of a chunk model and its motion (VxMotion).
    Turning,  // areas 0x600006, four times a quarter turn apart
    TurningMotion,
    Top,  // areas 0x600000, at (0, 630, 0), twice half a turn apart
    TopMotion,
    // Flipbooks of 16 frames (a 32-bit count, then that many 32-bit
    // references to chunk models) and the node trees each is drawn at, by
    // areas: the model t mod 16 at every child node's transform.
    Flipbook1,
    Flipbook2,
    Flipbook3,
    Flip1Nodes006,
    Flip1Nodes200802,
    Flip1Nodes1800,
    Flip1Nodes1000,
    Flip2Nodes200006,
    Flip2Nodes200802,
    Flip2Nodes00c,
    Flip2Nodes1800,
    Flip2Nodes1000,
    Flip3Nodes006,
    Flip3Nodes802,
    Flip3Nodes00c,
    Flip3Nodes1800,
    Flip3Nodes1000,
    Count,
};
constexpr int kStg38DataCount = int(Stg38Data::Count);

StageItemFinds<Stg38Data>& Stg38Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg38DataOverride[kStg38DataCount];
