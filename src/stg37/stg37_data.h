// Stage 37's names of its own stage data.
// It looks its own stage data up in the data module by these names (through
// StageDataFinds of src/stagecommon/stage_data_finds.h) under the prefix
// "korvaleStg37"; the sample tree and users' trees export the data under
// them. The stage's music and motion list use the common names of
// StageModuleData; its death zones and paths the names of its stage-data rows
// ("korvaleDeathZones0037", "korvalePaths0037").
//
// The look-ups are checked: a record is taken only when it lies whole in the
// data module; each miss is said once for each data module loaded, and the
// piece is then left out (the bubble draws as a plain built-in shape).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/stagecommon/stage_data_finds.h"

struct VxChunkModel;

// A model flipbook as the data module holds it: a 32-bit count, then that many
// 32-bit references to chunk models (the frames, in order).
constexpr uint32_t kStg37FlipbookMost = 256;

enum class Stg37Data : uint16_t {
    // The hall's scenery (the module's display passes).
    Hall,           // node of a chunk model: the first hall model (area 0x2)
    HallTexlist,    // the hall's texture list
    Turning,        // node of a chunk model, drawn with TurningMotion (areas 0x6)
    TurningMotion,  // the turning model's motion
    WaterSurface,   // tree: its child nodes carry the water surface's models (areas 0xc)
    WaterSurface2,  // the second water surface (areas 0xc)
    PoisonPool,     // tree: the poison pool's nodes (areas 0xc)
    Flipbook16A,    // flipbook of 16: set 1 (areas 0x6, 0x2)
    Flipbook16B,    // sets 2 and 3 (areas 0x6, 0xc)
    Flipbook16C,
    Panels,          // tree: the four panels of area 0x2
    Panel32,         // flipbook of 32: the fourth panel's frames
    Panel14,         // node of a chunk model: the panel of texture t mod 14 (area 0x2)
    GlowFlipbook20,  // flipbook of 20: the glow pass (areas 0x6)
    // The ending and the lid (the events' display passes).
    Bubble,  // flipbook of 60: the bubble's frames
    BubbleTexlist,
    Hatch,      // tree: the closed hatch pieces (area 0x2)
    Opening,    // flipbook: the hatch opening (counter 30-65)
    Opening2,   // flipbook: its second part (counter 103-117)
    LidClosed,  // node of a land collision model: the first lid (radius 54.1)
    LidSecond,  // node of a land collision model: the second lid (radius 80)
    LidOpened,  // node of a land collision model: the opened lid (radius 80)
    LidMotion,  // the lid's opening motion
    LidModel,   // node of a chunk model: the lid drawn with its motion
    LidFrame,   // tree: the lid's frame (areas 0x6)
    LidGlowA,   // flipbooks of 60: the lid's glow (areas 0x6)
    LidGlowB,
    LidGlowNodes,  // tree: where the lid's glow is drawn
    // Atlas-animated scenery: trees whose child nodes carry models textured
    // with a 4 x 4 atlas (their first strip chunk's coordinates inside one
    // cell).
    AtlasPieces2,   // areas 0x2, a cell every 2 frames
    AtlasPieces6,   // areas 0x6, a cell every 2 frames
    GlowLayerUp,    // the glow pass's rising layer (areas 0x6, a cell a frame)
    GlowLayerDown,  // its sinking layer
    Count,
};
constexpr int kStg37DataCount = int(Stg37Data::Count);

// The stage's finds (Name, Node, ChunkNode, Texlist, Record by item).
StageItemFinds<Stg37Data>& Stg37Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg37DataOverride[kStg37DataCount];

// A flipbook's frame i mod its count, or null (missing, larger than
// kStg37FlipbookMost, not lying whole in the data module, a frame outside it).
VxChunkModel* Stg37FlipbookFrame(Stg37Data book, uint32_t i);
// The flipbook's frame count (0: missing or unsound).
uint32_t Stg37FlipbookCount(Stg37Data book);
