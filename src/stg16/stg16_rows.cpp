// Stage 16's object list and the gorge's own object loads.
#include <cstring>

#include "src/stagecommon/common_stage_rows.h"
#include "src/stagecommon/global_light_switch.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stg16/box_rock.h"
#include "src/stg16/scenery.h"
#include "src/stg16/stg16.h"
#include "src/stg16/stone_head.h"
#include "src/stg16/warp.h"
#include "src/stg16/wind.h"

// The common objects (rows 0 to 55, the lens flare of row 53 being the
// gorge's own), the three enemy kinds without an object yet (rows 56, 57 and
// 62: names of our own that only keep to their range), the gorge's objects
// with their ranges, the common rows that follow and the light switch.
const StageRowSpec kStg16Rows[kStg16ObjectRows] = {
    KORVALE_COMMON_STAGE_ROWS("MINIMAL"),
    {"E STG16 A", kStg16RangeOnly, 2, 0x0004, 0},
    {"E STG16 B", kStg16RangeOnly, 2, 0x0004, 0},
    {"WIND", "WIND", 0x0A, 0x0001, 2250000},
    {"ROCK", "ROCK", 0x02, 0x0005, 360000},
    {"DMYOBJ", "DMYOBJ", 2, 0, 0},
    {"DMYOBJ", "DMYOBJ", 2, 0, 0},
    {"E STG16 C", kStg16RangeOnly, 2, 0x0004, 0},
    {"FLAG", "FLAG", 0x02, 0x0001, 360000},
    {"BOARD", "BOARD", 0x02, 0x0001, 360000},
    {"BOX", "BOX", 0x02, 0x0000, 0},
    {"STONEHEAD", "STONEHEAD", 0x02, 0x0000, 0},
    {"FAN", "FAN", 0x02, 0x0001, 360000},
    {"BOARD2", "BOARD2", 0x02, 0x0001, 360000},
    {"POLE", "POLE", 0x02, 0x0001, 360000},
    {"BONE", "BONE", 0x03, 0x0001, 360000},
    {"LIGHT SW", "LIGHT SW", 2, 0, 0},
    {"WARP", "WARP", 0x02, 0x0001, 1000000},
    {"E GOLD", "E GOLD", 2, 0x0004, 0},
    {"FLAGLOW", "FLAGLOW", 0x02, 0x0001, 360000},
    {"SG_ITEMBOX", "SG_ITEMBOX", 2, 0x0001, 90000},
    {"SG_RING", "SG_RING", 2, 0x0001, 90000},
    {"SG_SPRA", "SG_SPRA", 2, 0x0001, 90000},
    {"SG_SPRB", "SG_SPRB", 2, 0x0001, 90000},
    {"SG_SEARCHBOX", "SG_SEARCHBOX", 2, 0x0001, 90000},
    {"ITEMBOX2_B", "ITEMBOX2_B", 2, 0x0030, 0},
    {"G LIGHT SW", "G LIGHT SW", 2, 0, 0},
    {"RING", "RING", 2, 0x0010, 0},
    {"WARP_N", "WARP", 0x02, 0x0000, 0},
    {"GEMSTONE_F", "GEMSTONE_F", 2, 0x0085, 1000000},
};

// The gorge's own objects, asked before the common names (stage 14's "WIND"
// and "POLE", stage 10's "BOARD" and the common lens flare are other
// objects).
const StageObjectLoad kStg16ObjectLoads[] = {
    {"WIND", ObjectWind16},         {"EFLENSF0", ObjectLensFlare16},
    {"ROCK", ObjectRock16},         {"FLAG", ObjectFlag16},
    {"BOARD", ObjectBoard16},       {"BOX", ObjectBox16},
    {"STONEHEAD", ObjectStoneHead}, {"FAN", ObjectFan16},
    {"BOARD2", ObjectBoard2_16},    {"POLE", ObjectPole16},
    {"BONE", ObjectBone16},         {"WARP", ObjectWarp16},
    {"FLAGLOW", ObjectFlagLow16},   {"G LIGHT SW", ObjectGlobalLightSwitch},
};
const int32_t kStg16ObjectLoadCount = int32_t(sizeof kStg16ObjectLoads / sizeof kStg16ObjectLoads[0]);

// The same objects under lookup names of ours ("@16"), offered through the
// stage list to the stages played on the gorge (the plain names are other
// stages' objects).
const StageObjectLoad kStg16LookupLoads[] = {
    {"WIND@16", ObjectWind16},         {"EFLENSF0@16", ObjectLensFlare16},
    {"ROCK@16", ObjectRock16},         {"FLAG@16", ObjectFlag16},
    {"BOARD@16", ObjectBoard16},       {"BOX@16", ObjectBox16},
    {"STONEHEAD@16", ObjectStoneHead}, {"FAN@16", ObjectFan16},
    {"BOARD2@16", ObjectBoard2_16},    {"POLE@16", ObjectPole16},
    {"BONE@16", ObjectBone16},         {"WARP@16", ObjectWarp16},
    {"FLAGLOW@16", ObjectFlagLow16},
};
const int32_t kStg16LookupLoadCount = int32_t(sizeof kStg16LookupLoads / sizeof kStg16LookupLoads[0]);

TaskCallback FindGorgeRowLoad(const char* name) {
    if (name != nullptr && std::strcmp(name, kStg16RangeOnly) == 0) {
        StageDataSayOnce("stg16: the enemy kinds without an object only keep to their range\n");
        return &PlaceholderObjectExec;
    }
    return FindObjectLoadFunction(name);
}
