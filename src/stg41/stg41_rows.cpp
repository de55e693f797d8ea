// Stage 41's object list: the common rows (33 and 34 rings), the three enemy
// kinds without an object yet, the gorge's objects under their lookup names
// ("@16", offered by stage 16's folder through the stage list), the common
// rows that follow and the light switch.
#include <cstring>

#include "src/stagecommon/common_stage_rows.h"
#include "src/stagecommon/global_light_switch.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_rows.h"
#include "src/stg41/stg41.h"

namespace {

// The rows whose objects the program has not built yet: they only keep to
// their range (said once).
constexpr const char* kStg41RangeOnly = "RANGE ONLY";

const StageRowSpec kStg41Rows[kStage41ObjectRows] = {
    KORVALE_COMMON_STAGE_ROWS("MINIMAL"),
    {"E STG41 A", kStg41RangeOnly, 2, 0x0004, 0},
    {"E STG41 B", kStg41RangeOnly, 2, 0x0004, 0},
    {"WIND", "WIND@16", 0x0A, 0x0001, 2250000},
    {"ROCK", "ROCK@16", 0x02, 0x0005, 360000},
    {"DMYOBJ", "DMYOBJ", 2, 0, 0},
    {"DMYOBJ", "DMYOBJ", 2, 0, 0},
    {"E STG41 C", kStg41RangeOnly, 2, 0x0004, 0},
    {"FLAG", "FLAG@16", 0x02, 0x0001, 360000},
    {"BOARD", "BOARD@16", 0x02, 0x0001, 360000},
    {"BOX", "BOX@16", 0x02, 0x0000, 0},
    {"STONEHEAD", "STONEHEAD@16", 0x02, 0x0000, 0},
    {"FAN", "FAN@16", 0x02, 0x0001, 360000},
    {"BOARD2", "BOARD2@16", 0x02, 0x0001, 360000},
    {"POLE", "POLE@16", 0x02, 0x0001, 360000},
    {"BONE", "BONE@16", 0x03, 0x0001, 360000},
    {"LIGHT SW", "LIGHT SW", 2, 0, 0},
    {"WARP", "WARP@16", 0x02, 0x0001, 1000000},
    {"E GOLD", "E GOLD", 2, 0x0004, 0},
    {"FLAGLOW", "FLAGLOW@16", 0x02, 0x0001, 360000},
    {"SG_ITEMBOX", "SG_ITEMBOX", 2, 0x0031, 90000},
    {"SG_RING", "SG_RING", 2, 0x0011, 90000},
    {"SG_SPRA", "SG_SPRA", 2, 0x0001, 90000},
    {"SG_SPRB", "SG_SPRB", 2, 0x0001, 90000},
    {"SG_SEARCHBOX", "SG_SEARCHBOX", 2, 0x0001, 90000},
    {"ITEMBOX2_B", "ITEMBOX2_B", 2, 0, 0},
    {"G LIGHT SW", "G LIGHT SW", 0x02, 0x0001, 1000000},
    {"RING", "RING", 2, 0x0010, 0},
    {"WARP_N", "WARP@16", 0x02, 0x0000, 0},
    {"GEMSTONE_F", "GEMSTONE_F", 2, 0x0085, 16000000},
};

// The row that takes the gorge's lens flare, and the rows the common list
// gives other kinds.
constexpr int kStg41LensFlareRow = 53;
constexpr int kStg41RingRows[] = {33, 34};
constexpr int kStg41GemstoneRow = 15, kStg41BreakableRow = 37;

const StageObjectLoad kStg41OwnLoads[] = {{"G LIGHT SW", ObjectGlobalLightSwitch}};

ObjectListRow gStg41ListRows[kStage41ObjectRows] = {};
ObjectList gStg41ObjectList = {0, nullptr};

TaskCallback Stg41RowLoad(const char* name) {
    if (name != nullptr && std::strcmp(name, kStg41RangeOnly) == 0) {
        StageDataSayOnce("stg41: the enemy kinds without an object only keep to their range\n");
        return &PlaceholderObjectExec;
    }
    return FindObjectLoadFunction(name);
}

}  // namespace

const ObjectList* Stage41ObjectList() {
    if (gStg41ObjectList.rows == nullptr) {
        BuildStageObjectList(&gStg41ObjectList, gStg41ListRows, kStg41Rows, kStage41ObjectRows, kStg41OwnLoads, 1,
                             Stg41RowLoad);
        for (int row : kStg41RingRows) {
            gStg41ListRows[row].flags = 0x10;
            gStg41ListRows[row].load = Stg41RowLoad("RING");
            gStg41ListRows[row].name = "RING";
        }
        gStg41ListRows[kStg41LensFlareRow].load = Stg41RowLoad("EFLENSF0@16");
        gStg41ListRows[kStg41GemstoneRow].flags = 0x0084;
        gStg41ListRows[kStg41BreakableRow].flags = 0x0001;
        gStg41ListRows[kStg41BreakableRow].rangeSquared = 1000000.0f;
    }
    return &gStg41ObjectList;
}
