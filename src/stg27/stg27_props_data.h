// The stage data of stage 27's drum, red lamps and spark (CONT, REDLA, REDLB,
// SPARK; the same rows of stage 55's list). They are looked up in the data
// module under the prefix "korvaleStg27" by the names of the table in
// stg27_props_data.cpp; the sample tree writes them. The look-ups are checked
// (src/stagecommon/stage_data_finds.h): a record is taken only when it lies
// whole in the data module; each miss is said once for each data module
// loaded, and the kind then draws a plain shape in place of its model.
#pragma once
#include <cstdint>

#include "src/stagecommon/stage_data_finds.h"

enum class Stg27PropData : uint16_t {
    DrumModel,     // the drum: a node of a mesh model
    DrumTexlist,   // its texture list
    LampTexlist,   // the red lamps' texture list
    LampABody,     // REDLA's body: a node of a mesh model
    LampAGlass,    // REDLA's glass: its node's position places it on the body
    LampBBody,     // REDLB's body
    LampBGlass,    // REDLB's glass
    SparkTexlist,  // the spark's twelve frames
    Count,
};
constexpr int kStg27PropDataCount = int(Stg27PropData::Count);
// The spark's frames.
constexpr uint32_t kStg27SparkFrames = 12;

StageItemFinds<Stg27PropData>& Stg27PropFinds();
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* Stg27PropDataOverride[kStg27PropDataCount];
