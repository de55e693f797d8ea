// The names stage 24's lamps look their models up by in the data module.
//
// Found through Stg24LampFinds under the prefix "korvaleStg24" (checked: a
// record is taken only when it lies whole in the data module; a miss is said
// once and the lamp drawn as a plain box).
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

enum class Stg24LampData : uint16_t {
    OrangeLamp,         // mesh node: the orange lamp, drawn tinted by its blink
    OrangeLampTexlist,  // its textures
    BlueLamp,           // mesh node: the blue strip, its texture scrolled along u
    BlueLampTexlist,
    Count,
};
constexpr int kStg24LampDataCount = int(Stg24LampData::Count);
StageItemFinds<Stg24LampData>& Stg24LampFinds();
// Records the program supplies in place of the data module's (tests).
extern const void* Stg24LampDataOverride[kStg24LampDataCount];
