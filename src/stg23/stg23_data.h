// Stage 23's names of its own stage data.
// It looks its own stage data up in the data module by these names (through
// FindStageData of src/kernel/stage_data.h) under the prefix "korvaleStg23";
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
// the same place of the name table in stg23_data.cpp.
enum class Stg23Data : uint16_t {
    // The module: far pieces, sand flows and the tint models (the death
    // zones are the common "korvaleDeathZones0023").
    FarPieceA,
    FarPieceB,
    FarPieceC,
    FarTexlistA,
    FarTexlistB,
    FarTexlistC,
    SandFlow1,
    SandFlow2,
    SandFlow3,
    SandFlow4,
    SandFlow5,
    SandFlowKeys1,
    SandFlowKeys2,
    SandFlowKeys3,
    SandFlowKeys4,
    SandFlowKeys5,
    Companion1,
    Companion2,
    Companion3,
    Companion4,
    Companion5,
    CompanionKeys1,
    CompanionKeys2,
    CompanionKeys3,
    CompanionKeys4,
    CompanionKeys5,
    CompanionTexlist1,
    CompanionTexlist2,
    CompanionTexlist3,
    CompanionTexlist4,
    CompanionTexlist5,
    FixedModel4,
    FixedTexlist4,
    FixedModel5,
    FixedTexlist5,
    TintModel1,
    TintModel2,
    TintModel3,
    TintModel4,
    TintModel5,
    TintModel6,
    TintModel7,
    Count,
};
constexpr int kStg23DataCount = int(Stg23Data::Count);

// The stage's finds (Name, Node, MeshNode, ChunkNode, Mesh, Texlist, Record,
// CountedTable by item).
StageItemFinds<Stg23Data>& Stg23Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg23DataOverride[kStg23DataCount];
