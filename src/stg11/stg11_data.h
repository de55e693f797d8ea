// Stage 11's (and stage 58's) names of their own stage data.
// It looks its own stage data up in the data module by these names (through
// FindStageData of src/kernel/stage_data.h) under the prefix "korvaleStg11";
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
// the same place of the name table in stg11_data.cpp.
enum class Stg11Data : uint16_t {
    // The modules: the sky-less base needs only its visibility picture name (a NUL-ended string).
    VisibilityPicture,
    // The explosion light flashes.
    // The rocket launchers, blast shutters, lock shutters and the shutter manager.
    // The elevators, bridges and lifts; the tanks, bombs and cameras.
    // The lamps, sirens, signs, fixed scenery and the laser gates.
    Count,
};
constexpr int kStg11DataCount = int(Stg11Data::Count);

// The stage's finds (Name, Node, MeshNode, ChunkNode, Mesh, Texlist, Record,
// CountedTable by item).
StageItemFinds<Stg11Data>& Stg11Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg11DataOverride[kStg11DataCount];
