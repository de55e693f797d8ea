// The names stage 24's blow-out hatches and its piston machine look their
// models up by in the data module.
//
// Found through Stg24HatchFinds under the prefix "korvaleStg24" (checked: a
// record is taken only when it lies whole in the data module; a miss is said
// once and the part drawn as a plain box, or, for a collision node, the
// hatch left without its solid).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

enum class Stg24HatchData : uint16_t {
    HatchALand,      // the floor hatch's collision node (a node over a land collision model)
    HatchAOpenLamp,  // mesh nodes: the floor hatch's parts
    HatchALid,
    HatchALamp,
    HatchAPop,
    HatchATexlist,
    HatchBLand,      // the wall hatch's collision node
    HatchBOpenLamp,  // mesh nodes: the wall hatch's parts
    HatchBLid,
    HatchBClosedLamp,
    HatchBLamp,
    HatchBPop,
    HatchBTexlist,
    HatchAirTexlist,  // the air stream's one texture
    MachineBody,      // mesh node: the machine's body; its child the piston
    MachineTexlist,
    Count,
};
constexpr int kStg24HatchDataCount = int(Stg24HatchData::Count);
StageItemFinds<Stg24HatchData>& Stg24HatchFinds();
// Records the program supplies in place of the data module's (tests).
extern const void* Stg24HatchDataOverride[kStg24HatchDataCount];
