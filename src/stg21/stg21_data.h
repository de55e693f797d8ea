// Stage 21's names of its own stage data.
// It looks its own stage data up in the data module by these names (through
// FindStageData of src/kernel/stage_data.h) under the prefix "korvaleStg21";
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
// the same place of the name table in stg21_data.cpp.
enum class Stg21Data : uint16_t {
    // The module: far pieces, sand flows and the tint models (the death
    // zones are the common "korvaleDeathZones0021").
    Sky,
    SkyTexlist,
    Sky2,
    Sky2Texlist,
    Sky3,
    Sky3Texlist,
    FarDisc,
    FarDiscTexlist,
    SandFlow1,
    SandFlow2,
    SandFlow3,
    SandFlow4,
    SandFlow5,
    SandFlow6,
    SandFlow7,
    SandFlowKeys1,
    SandFlowKeys2,
    SandFlowKeys3,
    SandFlowKeys4,
    SandFlowKeys5,
    SandFlowKeys6,
    SandFlowKeys7,
    Companion1,
    Companion2,
    Companion3,
    Companion4,
    Companion5,
    Companion6,
    CompanionKeys1,
    CompanionKeys2,
    CompanionKeys3,
    CompanionKeys4,
    CompanionKeys5,
    CompanionKeys6,
    CompanionTexlist1,
    CompanionTexlist2,
    CompanionTexlist3,
    CompanionTexlist4,
    CompanionTexlist5,
    CompanionTexlist6,
    TintModel1,
    TintModel2,
    TintModel3,
    TintModel4,
    TintModel5,
    TintModel6,
    TintModel7,
    // Pillars, charges, the pillar debris, fires, torches, lamps and chimneys.
    PillarStanding,  // land template of the standing pillar
    PillarFallen,    // land template of the fallen pillar
    PillarBase,      // mesh node: the lower part, whole
    PillarBaseBroken,
    PillarTexlist,
    PillarTop,         // mesh node: the falling part
    PillarFallMotion,  // a motion of the top's one node (147 frames or more)
    DynamiteBody,      // chunk node
    DynamiteCap,       // chunk node (coloured vertices: tinted by the blink)
    DynamiteTexlist,
    DynamiteMarkerTexlist,
    DebrisSmall,  // + 0..1: chunk nodes
    DebrisSmallTexlist = DebrisSmall + 2,
    DebrisLarge,  // + 0..2: chunk nodes
    DebrisLargeTexlist = DebrisLarge + 3,
    FireBase,                         // + fire (FIRE4, FIRE2, WALL FIRE, FIRE3): chunk nodes
    FireBaseTexlist = FireBase + 4,   // + fire
    FireFlame = FireBaseTexlist + 4,  // + fire: chunk nodes
    FlameTexlist = FireFlame + 4,     // 16 textures
    LampModel,                        // chunk node
    LampTexlist,
    ChimneyModel,  // chunk node
    ChimneyTexlist,
    ChimneyPuffBody,  // + puff frame (10): chunk nodes
    ChimneyPuffBodyTexlist = ChimneyPuffBody + 10,
    ChimneyPuff = ChimneyPuffBodyTexlist + 10,  // + puff frame: chunk nodes
    ChimneyPuffTexlist = ChimneyPuff + 10,
    ChimneyPuffTexlistLast = ChimneyPuffTexlist + 9,
    Count,
};
constexpr int kStg21DataCount = int(Stg21Data::Count);

// The stage's finds (Name, Node, MeshNode, ChunkNode, Mesh, Texlist, Record,
// CountedTable by item).
StageItemFinds<Stg21Data>& Stg21Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg21DataOverride[kStg21DataCount];
