// Stage 48's object list: the compound's rows, ten of them rings, with the
// compound's own object loads (src/stagecommon/desert_compound_loads.h).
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
#include "src/stg48/stg48.h"

namespace {

ObjectListRow gStg48ListRows[kStg48ObjectRows] = {};
ObjectList gStg48ObjectList = {0, nullptr};

}  // namespace

// The compound's rows (rows 33 and 34, the freed animals' and WSMMLS, and the
// enemy rows but 56 and 82 are rings here).
const StageRowSpec kStg48Rows[kStg48ObjectRows] = {
    KORVALE_COMMON_STAGE_ROWS("MINIMAL"), {"E OLB", "E OLB", 2, 0x0004, 0},      {"RING", "RING", 2, 0x0010, 0},
    {"RING", "RING", 2, 0x0010, 0},       {"RING", "RING", 2, 0x0010, 0},        {"RING", "RING", 2, 0x0010, 0},
    {"RING", "RING", 2, 0x0010, 0},       {"LIGHT SW", "LIGHT SW", 2, 0, 0},     KORVALE_COMPOUND_PROP_ROWS("WALL"),
    {"RING", "RING", 2, 0x0010, 0},       {"RING", "RING", 2, 0x0010, 0},        {"STOPLOCKON", "STOPLOCKON", 2, 0, 0},
    KORVALE_COMPOUND_FENCE_ROWS,          {"G LIGHT SW", "G LIGHT SW", 2, 0, 0}, {"RING", "RING", 2, 0x0010, 0},
    {"CONTWOOD", "CONTWOOD", 2, 0, 0},    {"CONTIRON", "CONTIRON", 2, 0, 0},     {"SOLIDBOX", "SOLIDBOX", 2, 0, 0},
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
