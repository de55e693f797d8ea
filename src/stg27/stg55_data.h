// Stage 55's names of its own stage data. They are looked up in the data
// module under the prefix "korvaleStg55" through the finds below; the sample
// tree and users' trees export the data under them. The stage's motion uses
// the common name of StageModuleData (ExtraMotion); its music, bank and
// effect table are stage 27's.
//
// The look-ups are checked (src/stagecommon/stage_data_finds.h): a record is
// taken only when it lies whole in the data module; each miss is said once
// for each data module loaded, and the stage then runs without the item.
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

// Items are added with their names at the same place of the name table in
// stg55_data.cpp.
enum class Stg55Data : uint16_t {
    BackgroundTree,  // the background tree
    BackgroundLamp,  // the node of the tree whose chunk model is the animated lamp
    DeathZone,       // the death zones
    Count,
};
constexpr int kStg55DataCount = int(Stg55Data::Count);

StageItemFinds<Stg55Data>& Stg55Finds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg55DataOverride[kStg55DataCount];
