// Stage 23's object list (the compound's own object loads are shared: see
// src/stagecommon/desert_compound_loads.h).
#include <cstring>

#include "src/stagecommon/block_towers.h"
#include "src/stagecommon/common_stage_rows.h"
#include "src/stagecommon/compound_stage_rows.h"
#include "src/stagecommon/desert_compound_loads.h"
#include "src/stagecommon/desert_props.h"
#include "src/stagecommon/desert_set_pieces.h"
#include "src/stagecommon/global_light_switch.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/swing_platforms.h"
#include "src/stagecommon/turn_platforms.h"
#include "src/stg23/stg23.h"

// The common objects (rows 0 to 55), the enemies (existing kinds of the
// common enemies where the list leaves the kind open), the compound's own
// objects with their ranges, the light switches, and the second set of
// containers (rows 86-88: the common wooden box, iron box and solid box).
const StageRowSpec kStg23Rows[kStg23ObjectRows] = {
    KORVALE_COMMON_STAGE_ROWS("MINIMAL"),
    {"E OLB", "E OLB", 2, 0x0004, 0},
    {"E UNI", "E UNI", 2, 0x0004, 0},
    {"E SARU", "E SARU", 2, 0x0004, 0},
    {"E 1000", "E 1000", 2, 0x0004, 0},
    {"E DOSK", "E DOSK", 2, 0x0004, 0},
    {"E DOSK_N", "E DOSK_N", 2, 0x0004, 0},
    {"LIGHT SW", "LIGHT SW", 2, 0, 0},
    KORVALE_COMPOUND_PROP_ROWS("WALL"),
    {"E VIRLA", "E VIRLA", 2, 0x0004, 0},
    {"E PATH", "E PATH", 2, 0x0004, 0},
    {"STOPLOCKON", "STOPLOCKON", 2, 0, 0},
    KORVALE_COMPOUND_FENCE_ROWS,
    {"G LIGHT SW", "G LIGHT SW", 2, 0, 0},
    {"E UZ", "E UZ", 2, 0x0004, 0},
    {"CONTWOOD", "CONTWOOD", 2, 0, 0},
    {"CONTIRON", "CONTIRON", 2, 0, 0},
    {"SOLIDBOX", "SOLIDBOX", 2, 0, 0},
};

TaskCallback FindCompoundRowLoad(const char* name) {
    if (name != nullptr && std::strcmp(name, kStg23RangeOnly) == 0) {
        StageDataSayOnce("stg23: the rows without an object only keep to their range\n");
        return &PlaceholderObjectExec;
    }
    return FindObjectLoadFunction(name);
}
