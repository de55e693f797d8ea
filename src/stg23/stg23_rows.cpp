// Stage 23's object list (the compound's own object loads are shared: see
// src/stagecommon/desert_compound_loads.h).
#include <cstring>

#include "src/stagecommon/block_towers.h"
#include "src/stagecommon/common_stage_rows.h"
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
    {"TSUBO", "TSUBO", 0x02, 0, 0},
    {"HATA", "HATA", 0x02, 1, 640000},
    {"HATA2", "HATA2", 0x02, 1, 640000},
    {"DAI", "DAI", 0x02, 1, 640000},
    {"STAFF", "STAFF", 0x02, 1, 640000},
    {"PILLAR", "PILLAR", 0x02, 1, 1000000},
    {"HASHIRA", "HASHIRA", 0x02, 1, 1000000},
    {"KOTEIDAI", "KOTEIDAI", 0x02, 1, 1000000},
    {"UGOKIDAI", "UGOKIDAI", 0x0e, 1, 1000000},
    {"KAITEN", "KAITEN", 0x0e, 1, 1000000},
    {"WEED", "WEED", 0x02, 0, 0},
    {"WALL", "WALL", 0x02, 1, 640000},
    {"BLOCK", "BLOCK", 0x02, 1, 640000},
    {"OIL", "OIL", 0x02, 1, 9000000},
    {"E VIRLA", "E VIRLA", 2, 0x0004, 0},
    {"E PATH", "E PATH", 2, 0x0004, 0},
    {"STOPLOCKON", "STOPLOCKON", 2, 0, 0},
    {"FENCE", "FENCE", 0x02, 1, 360000},
    {"CORNER", "CORNER", 0x02, 1, 360000},
    {"E GOLD", "E GOLD", 2, 0x0004, 0},
    {"MAT", "MAT", 0x02, 1, 360000},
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
