// Stage 48's object list: the compound's rows, ten of them rings, with the
// compound's own object loads (src/stagecommon/desert_compound_loads.h).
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
#include "src/stg48/stg48.h"

namespace {

ObjectListRow gStg48ListRows[kStg48ObjectRows] = {};
ObjectList gStg48ObjectList = {0, nullptr};

}  // namespace

// The compound's rows (rows 33 and 34, the freed animals' and WSMMLS, and the
// enemy rows but 56 and 82 are rings here).
const StageRowSpec kStg48Rows[kStg48ObjectRows] = {
    KORVALE_COMMON_STAGE_ROWS("MINIMAL"),
    {"E OLB", "E OLB", 2, 0x0004, 0},
    {"RING", "RING", 2, 0x0010, 0},
    {"RING", "RING", 2, 0x0010, 0},
    {"RING", "RING", 2, 0x0010, 0},
    {"RING", "RING", 2, 0x0010, 0},
    {"RING", "RING", 2, 0x0010, 0},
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
    {"RING", "RING", 2, 0x0010, 0},
    {"RING", "RING", 2, 0x0010, 0},
    {"STOPLOCKON", "STOPLOCKON", 2, 0, 0},
    {"FENCE", "FENCE", 0x02, 1, 360000},
    {"CORNER", "CORNER", 0x02, 1, 360000},
    {"E GOLD", "E GOLD", 2, 0x0004, 0},
    {"MAT", "MAT", 0x02, 1, 360000},
    {"G LIGHT SW", "G LIGHT SW", 2, 0, 0},
    {"RING", "RING", 2, 0x0010, 0},
    {"CONTWOOD", "CONTWOOD", 2, 0, 0},
    {"CONTIRON", "CONTIRON", 2, 0, 0},
    {"SOLIDBOX", "SOLIDBOX", 2, 0, 0},
};

TaskCallback FindArenaRowLoad(const char* name) {
    if (name != nullptr && std::strcmp(name, kStg48RangeOnly) == 0) {
        StageDataSayOnce("stg48: the rows without an object only keep to their range\n");
        return &PlaceholderObjectExec;
    }
    return FindObjectLoadFunction(name);
}

const ObjectList* Stg48ObjectList() {
    if (gStg48ObjectList.rows == nullptr) {
        BuildStageObjectList(&gStg48ObjectList, gStg48ListRows, kStg48Rows, kStg48ObjectRows,
                             desert::kCompoundObjectLoads, desert::kCompoundObjectLoadCount, FindArenaRowLoad);
        // Rows 33 and 34 of the common list are rings too.
        for (int row : {33, 34}) {
            gStg48ListRows[row].flags = 0x10;
            gStg48ListRows[row].load = FindArenaRowLoad("RING");
            gStg48ListRows[row].name = "RING";
        }
    }
    return &gStg48ObjectList;
}
