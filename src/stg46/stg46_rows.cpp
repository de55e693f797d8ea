// Stage 46's object list: the coast's rows (its own objects under the coast
// folder's lookup names), fourteen of them rings, with the lagoon's light
// and swarms.
#include <cstring>

#include "src/kernel/stage_module.h"
#include "src/stagecommon/common_stage_rows.h"
#include "src/stagecommon/global_light_switch.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stg46/stg46.h"

namespace {

ObjectListRow gStg46ListRows[kStg46ObjectRows] = {};
ObjectList gStg46ObjectList = {0, nullptr};

const StageObjectLoad kStg46OwnLoads[] = {
    {"BUTTERFLY", stg46::ObjectButterfly},
    {"BUTTERFLY_F", stg46::ObjectButterfly},
    {"LIGHTING", stg46::ObjectLighting},
    {"G LIGHT SW", ObjectGlobalLightSwitch},
};
constexpr int32_t kStg46OwnLoadCount = int32_t(sizeof kStg46OwnLoads / sizeof kStg46OwnLoads[0]);

}  // namespace

const StageRowSpec kStg46Rows[kStg46ObjectRows] = {
    KORVALE_COMMON_STAGE_ROWS("MINIMAL"),
    {"E GOLD", "E GOLD", 2, 0x0004, 0},
    {"E OLB", "E OLB", 2, 0x0004, 0},
    {"E DOSK", "E DOSK", 2, 0x0005, 6250000},
    {"E VIRLA", "E VIRLA", 2, 0x0005, 6250000},
    {"RING", "RING", 2, 0x0010, 0},
    {"RING", "RING", 2, 0x0010, 0},
    {"WIND", "WIND@18", 0x0A, 0x0000, 0},
    {"RING", "RING", 2, 0x0010, 0},
    {"RING", "RING", 2, 0x0010, 0},
    {"RING", "RING", 2, 0x0010, 0},
    {"PLANT2", "PLANT2@18", 0x02, 0x0000, 0},
    {"PLANT3", "PLANT3@18", 0x02, 0x0000, 0},
    {"POOL", "POOL@18", 0x02, 0x0001, 640000},
    {"WARP", "WARP@18", 0x02, 0x0001, 1000000},
    {"CANOE", "CANOE@18", 0x02, 0x0000, 0},
    {"PALM", "PALM@18", 0x02, 0x0001, 640000},
    {"SASA", "SASA@18", 0x02, 0x0001, 640000},
    {"LEAF", "LEAF@18", 0x02, 0x0001, 360000},
    {"FLOWER", "FLOWER@18", 0x02, 0x0001, 360000},
    {"CHIN", "CHIN@18", 0x02, 0x0000, 0},
    {"RING", "RING", 2, 0x0010, 0},
    {"RING", "RING", 2, 0x0010, 0},
    {"TSUBO", "TSUBO@18", 0x02, 0x0001, 360000},
    {"RING", "RING", 2, 0x0010, 0},
    {"MINITSUBO", "MINITSUBO@18", 0x03, 0x0000, 0},
    {"FISH", "FISH@18", 0x0A, 0x0000, 0},
    {"BUTTERFLY", "BUTTERFLY", 0x02, 0x0001, 90000},
    {"LIGHT SW", "LIGHT SW", 2, 0, 0},
    {"RING", "RING", 2, 0x0010, 0},
    {"STAKE", "STAKE@18", 0x02, 0x0000, 0},
    {"SHELF", "SHELF@18", 0x02, 0x0000, 0},
    {"DLCONT", "WPCONT@18", 0x02, 0x0000, 0},
    {"E PELA", "E PELA", 2, 0x0004, 0},
    {"SG_ITEMBOX", "SG_ITEMBOX", 2, 0x0031, 90000},
    {"SG_RING", "SG_RING", 2, 0x0011, 90000},
    {"SG_SPRA", "SG_SPRA", 2, 0x0001, 90000},
    {"SG_SPRB", "SG_SPRB", 2, 0x0001, 90000},
    {"SG_SEARCHBOX", "SG_SEARCHBOX", 2, 0x0001, 90000},
    {"GEMSTONE_F", "GEMSTONE_F", 2, 0x0085, 16000000},
    {"ITEMBOX2_B", "ITEMBOX2_B", 2, 0x0030, 0},
    {"G LIGHT SW", "G LIGHT SW", 0x02, 0x0001, 1000000},
    {"WARP_N", "WARP@18", 0x02, 0x0000, 0},
    {"LIGHTING", "LIGHTING", 0x02, 0x0000, 0},
    {"BUTTERFLY_F", "BUTTERFLY_F", 0x02, 0x0001, 360000},
};

const ObjectList* Stg46ObjectList() {
    if (gStg46ObjectList.rows == nullptr) {
        BuildStageObjectList(&gStg46ObjectList, gStg46ListRows, kStg46Rows, kStg46ObjectRows, kStg46OwnLoads,
                             kStg46OwnLoadCount, FindObjectLoadFunction);
        // Rows 25, 33, 34 and 53 of the common list are rings here; the
        // breakable stand keeps to 800 units.
        for (int row : {25, 33, 34, 53}) {
            gStg46ListRows[row].flags = 0x10;
            gStg46ListRows[row].workFlags = 2;
            gStg46ListRows[row].load = FindObjectLoadFunction("RING");
            gStg46ListRows[row].name = "RING";
        }
        gStg46ListRows[37].rangeSquared = 640000.0f;
    }
    return &gStg46ObjectList;
}
