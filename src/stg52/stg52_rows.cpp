// Stage 52's object list: the common rows, the streets' objects under their
// lookup names ("@13", offered by stage 13's folder through the stage list),
// the inert "LIGHT SW" and "TREESHADOWS" and the enemies.
#include <cstring>

#include "src/stagecommon/common_stage_rows.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_rows.h"
#include "src/stg52/stg52.h"

namespace {

// Rows that only keep to their range: the enemy kinds without an object
// and the two inert rows.
constexpr const char* kStg52RangeOnly = "RANGE ONLY";

const StageRowSpec kStg52Rows[kStage52ObjectRows] = {
    KORVALE_COMMON_STAGE_ROWS("MINIMAL"),
    {"E STG52 A", kStg52RangeOnly, 2, 0x0004, 0},
    {"E STG52 B", kStg52RangeOnly, 2, 0x0004, 0},
    {"LIGHT SW", kStg52RangeOnly, 2, 0, 0},
    {"BOARDCOL", "BOARDCOL@13", 0x02, 0, 0},
    {"CARMAN", "CARMAN@13", 0x02, 0x0001, 14440000},
    {"CARKAZ", "CARKAZ@13", 0x02, 0x0001, 490000},
    {"TJUMPDAI", "TJUMPDAI@13", 0x06, 0x0001, 1000000},
    {"HAMMER", "HAMMER@13", 0x06, 0x0001, 640000},
    {"TRUCK", "TRUCK@13", 0x02, 0x0001, 16000000},
    {"IRONBAR", "IRONBAR@13", 0x02, 0, 0},
    {"TREEST", "TREEST@13", 0x02, 0x0001, 1440000},
    {"SWDRNGL", "SWDRNGL", 2, 0, 0},
    {"SWDRNGC", "SWDRNGC", 2, 0, 0},
    {"TREESHADOWS", kStg52RangeOnly, 2, 0, 0},
    {"LAMP", "LAMP@13", 0x02, 0x0001, 1000000},
    {"CARMANC", "CARMANC@13", 0x02, 0x0001, 14440000},
    {"SIGNS", "SIGNS@13", 0x02, 0, 0},
    {"SIGNS_F", "SIGNS@13", 0x02, 0x0001, 1000000},
    {"SBLG", "SBLG@13", 0x02, 0x0001, 4000000},
    {"ROADOBJ", "ROADOBJ@13", 0x02, 0x0001, 1000000},
    {"PALM", "PALM@13", 0x02, 0x0001, 640000},
    {"BOARD", "BOARD@13", 0x03, 0x0001, 640000},
    {"CARKAZ_S", "CARKAZ@13", 0x02, 0x0001, 490000},
    {"SLIDER", "SLIDER@13", 0x02, 0x0001, 640000},
    {"GREEN_B", "GREEN_B@13", 0x06, 0, 0},
    {"ADXCHG", "ADXCHG@13", 0x02, 0x0002, 0},
    {"BAR", "BAR@13", 0x02, 0x0001, 640000},
    {"FENCES", "FENCES@13", 0x02, 0x0001, 1000000},
    {"FENCEL", "FENCEL@13", 0x02, 0x0001, 1000000},
    {"BOLL THE MOLE", "BOLL THE MOLE", 2, 0x0004, 1000000},
    {"SIGNBOARD", "SIGNBOARD@13", 0x02, 0x0001, 1000000},
    {"POSTER", "POSTER@13", 0x02, 0x0001, 1000000},
    {"TREESTNB", "TREESTNB@13", 0x02, 0x0001, 1000000},
    {"POSTER3", "POSTER3@13", 0x02, 0x0001, 1000000},
    {"LINKLINK", "LINKLINK", 2, 0, 0},
    {"E PATH", "E PATH", 2, 0x0005, 1000000},
    {"GUIDANCE", "GUIDANCE@13", 0x02, 0, 0},
    {"E GOLD", "E GOLD", 2, 0x0004, 0},
    {"SARROW", "SARROW@13", 0x02, 0x0001, 1000000},
    {"TRBACK", "TRBACK@13", 0x02, 0x0001, 4000000},
    {"CARMAN_NEAR", "CARMAN@13", 0x02, 0x0001, 90000},
    {"SE_PATCAR", "SE_PATCAR@13", 0x02, 0, 0},
    {"SE_KAZE", "SE_KAZE@13", 0x02, 0x0001, 4000000},
    {"POSTERM", "POSTERM@13", 0x02, 0x0001, 1000000},
    {"NOINPCOL", "NOINPCOL", 0x02, 0x0001, 1000000},
    {"PIC", "PIC@13", 0x03, 0, 0},
};

constexpr int kStg52ModModRow = 51, kStg52BreakableRow = 37;

ObjectListRow gStg52ListRows[kStage52ObjectRows] = {};
ObjectList gStg52ObjectList = {0, nullptr};

TaskCallback Stg52RowLoad(const char* name) {
    if (name != nullptr && std::strcmp(name, kStg52RangeOnly) == 0) {
        StageDataSayOnce("stg52: the rows without an object only keep to their range\n");
        return &PlaceholderObjectExec;
    }
    return FindObjectLoadFunction(name);
}

}  // namespace

const ObjectList* Stage52ObjectList() {
    if (gStg52ObjectList.rows == nullptr) {
        BuildStageObjectList(&gStg52ObjectList, gStg52ListRows, kStg52Rows, kStage52ObjectRows, nullptr, 0,
                             Stg52RowLoad);
        gStg52ListRows[kStg52ModModRow].load = Stg52RowLoad("MODMOD@13");
        gStg52ListRows[kStg52BreakableRow].flags = 0x0001;
        gStg52ListRows[kStg52BreakableRow].rangeSquared = 1000000.0f;
    }
    return &gStg52ObjectList;
}
