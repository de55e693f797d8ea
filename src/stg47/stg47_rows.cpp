// Stage 47's object list: the compound's rows, with the breakable wall of its
// own at row 74 and rings at rows 33, 34 and 85.
#include <cstring>

#include "src/stagecommon/common_stage_rows.h"
#include "src/stagecommon/compound_stage_rows.h"
#include "src/stagecommon/desert_compound_loads.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stg47/stg47.h"

namespace {

ObjectListRow gStg47ListRows[kStg47ObjectRows] = {};
ObjectList gStg47ObjectList = {0, nullptr};

constexpr const char* kStg47OwnWall = "WALL@47";
const StageObjectLoad kStg47OwnLoads[] = {{kStg47OwnWall, &stg47::ObjectWall}};

TaskCallback Stg47RowLoad(const char* name) { return FindObjectLoadFunction(name); }

}  // namespace

const StageRowSpec kStg47Rows[kStg47ObjectRows] = {
    KORVALE_COMMON_STAGE_ROWS("RING"),
    {"E OLB", "E OLB", 2, 0x0004, 0},
    {"E UNI", "E UNI", 2, 0x0004, 0},
    {"E SARU", "E SARU", 2, 0x0004, 0},
    {"E 1000", "E 1000", 2, 0x0004, 0},
    {"E DOSK", "E DOSK", 2, 0x0005, 4000000},
    {"E DOSK_N", "E DOSK_N", 2, 0x0004, 0},
    {"LIGHT SW", "LIGHT SW", 2, 0, 0},
    KORVALE_COMPOUND_PROP_ROWS(kStg47OwnWall),
    {"E VIRLA", "E VIRLA", 2, 0x0004, 0},
    {"E PATH", "E PATH", 2, 0x0004, 0},
    {"STOPLOCKON", "STOPLOCKON", 2, 1, 640000},
    KORVALE_COMPOUND_FENCE_ROWS,
    {"G LIGHT SW", "G LIGHT SW", 2, 1, 1000000},
    {"RING", "RING", 2, 0x0010, 0},
    {"CONTWOOD", "CONTWOOD", 2, 0, 0},
    {"CONTIRON", "CONTIRON", 2, 0, 0},
    {"SOLIDBOX", "SOLIDBOX", 2, 0, 0},
};

const ObjectList* Stg47ObjectList() {
    if (gStg47ObjectList.rows == nullptr) {
        // The wall of this stage first, then the compound's own loads, then
        // the common names.
        BuildStageObjectList(&gStg47ObjectList, gStg47ListRows, kStg47Rows, kStg47ObjectRows, kStg47OwnLoads, 1,
                             [](const char* name) -> TaskCallback {
                                 for (int i = 0; i < desert::kCompoundObjectLoadCount; ++i)
                                     if (std::strcmp(desert::kCompoundObjectLoads[i].name, name) == 0)
                                         return desert::kCompoundObjectLoads[i].load;
                                 return Stg47RowLoad(name);
                             });
        // The rows whose values differ from the common opening rows.
        auto set = [](int row, uint8_t workFlags, uint16_t flags, float range) {
            gStg47ListRows[row].workFlags = workFlags;
            gStg47ListRows[row].flags = flags;
            gStg47ListRows[row].rangeSquared = range;
        };
        set(18, 0x02, 0x0001, 4410000.0f);  // DYNAMITE
        set(37, 0x06, 0x0001, 1440000.0f);  // BRAKDAI
        set(40, 0x06, 0x0001, 1000000.0f);  // KDDOOR
        gStg47ListRows[34].flags = 0x10;
        gStg47ListRows[34].load = gStg47ListRows[0].load;
        gStg47ListRows[34].name = "RING";
        gStg47ListRows[33].flags = 0x10;
        gStg47ListRows[33].name = "RING";
    }
    return &gStg47ObjectList;
}
