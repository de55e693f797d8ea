// Stage 31's names of its own stage data.
// It looks its own stage data up in the data module by these names (through
// FindStageData of src/kernel/stage_data.h) under the prefix "korvaleStg31";
// the sample tree and users' trees export the data under them. The stage's
// music, bank code, path and death zones use the common names of
// StageModuleData and StagePathNames; its effect table the common
// StageTable::SoundEffects.
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the object then draws a plain shape in
// place of its model (or runs without the table).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

// Each owner adds its items at the end of its own group, and their names at
// the same place of the name table in stg31_data.cpp.
enum class Stg31Data : uint16_t {
    // The module (backdrop objects, loop paths) and the platforms.
    Backdrop0,
    Backdrop1,
    Backdrop2,
    Backdrop3,
    Backdrop4,
    Backdrop5,
    Backdrop6,
    Backdrop7,
    Backdrop8,
    Backdrop9,
    Backdrop10,
    Backdrop11,
    Backdrop12,
    BackdropTexlist3,
    BackdropTexlist1,
    LoopPaths,
    AshibaTemplate,
    AshibaModel,
    AshibaTexlist,
    FallAshibaTemplate,
    FallAshibaWhole,
    FallAshibaPieces,
    FallAshibaTexlist,
    FallAshibaPiecesTexlist,
    // The scenery and the spikes.
    Yasi,
    YasiTexlist,
    HanaLook0,
    HanaLook1,
    HanaTexlist,
    Hana2,
    Hana2Texlist,
    Toge,
    TogeTexlist,
    Kusa,
    KusaTexlist,
    RockLand,
    Rock,
    RockTexlist,
    Kage,
    KageTexlist,
    Tp1,
    Tp1Texlist,
    Tp2,
    Tp2Texlist,
    Count,
};
constexpr int kStg31DataCount = int(Stg31Data::Count);

// The stage's finds (Name, Node, MeshNode, ChunkNode, Mesh, Texlist, Record,
// CountedTable by item).
StageItemFinds<Stg31Data>& Stg31Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg31DataOverride[kStg31DataCount];
