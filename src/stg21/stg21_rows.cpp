// Stage 21's object list and the desert's own object loads.
#include <cstring>

#include "src/stagecommon/block_towers.h"
#include "src/stagecommon/common_stage_rows.h"
#include "src/stagecommon/desert_props.h"
#include "src/stagecommon/desert_set_pieces.h"
#include "src/stagecommon/global_light_switch.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/swing_platforms.h"
#include "src/stagecommon/turn_platforms.h"
#include "src/stg21/charges.h"
#include "src/stg21/fires.h"
#include "src/stg21/pillars.h"
#include "src/stg21/stg21.h"

// The common objects (rows 0 to 55; row 18 the desert's own charges, its
// flag and range set when the list is built), the enemies (existing kinds
// of the common enemies where the list leaves the kind open), the desert's
// own objects with their ranges and the light switches.
const StageRowSpec kStg21Rows[kStg21ObjectRows] = {
    KORVALE_COMMON_STAGE_ROWS("MINIMAL"),     {"E OLB", "E OLB", 2, 0x0004, 0},
    {"E VIRLA", "E VIRLA", 2, 0x0004, 0},     {"E GOLD", "E GOLD", 2, 0x0004, 0},
    {"E UZ", "E UZ", 2, 0x0004, 0},           {"E DOSK", "E DOSK", 2, 0x0004, 0},
    {"E DOSK_N", "E DOSK_N", 2, 0x0004, 0},   {"LIGHT SW", "LIGHT SW", 2, 0, 0},
    {"PILLAR", "PILLAR", 0x06, 1, 4000000},   {"FENCE", "FENCE", 0x02, 1, 360000},
    {"CORNER", "CORNER", 0x02, 1, 360000},    {"ASHIBA", "ASHIBA", 0x0e, 1, 360000},
    {"KAITEN", "KAITEN", 0x06, 1, 1000000},   {"WALL FIRE", "WALL FIRE", 0x02, 0, 0},
    {"FIRE2", "FIRE2", 0x02, 1, 1000000},     {"FIRE3", "FIRE3", 0x02, 1, 1000000},
    {"FIRE4", "FIRE4", 0x02, 1, 1000000},     {"CHIMNEY", "CHIMNEY", 0x02, 1, 25000000},
    {"GRAVE", "GRAVE", 0x02, 1, 640000},      {"TSUBO", "TSUBO", 0x02, 0, 0},
    {"HAKO", "HAKO", 0x02, 1, 640000},        {"DAI", "DAI", 0x02, 1, 640000},
    {"HATA", "HATA", 0x02, 1, 640000},        {"HATA2", "HATA2", 0x02, 1, 640000},
    {"HATADAI", "HATADAI", 0x02, 1, 1000000}, {"PILLAR2", "PILLAR2", 0x02, 1, 9000000},
    {"PILLAR3", "PILLAR3", 0x02, 1, 9000000}, {"PILLAR4", "PILLAR4", 0x02, 1, 9000000},
    {"LIGHT", "LIGHT", 0x02, 1, 1000000},     {"TAIMATSU", "TAIMATSU", 0x02, 0, 0},
    {"E PATH", "E PATH", 2, 0x0004, 0},       {"STOPLOCKON", "STOPLOCKON", 2, 0, 0},
    {"G LIGHT SW", "G LIGHT SW", 2, 0, 0},    {"E PELA", "E PELA", 2, 0x0004, 0},
};

// The desert's own objects, asked before the common names (the common
// "DYNAMITE" and other stages' "PILLAR", "TSUBO" and "KAITEN" are other
// objects).
const StageObjectLoad kStg21ObjectLoads[] = {
    {"DYNAMITE", stg21::ObjectStageDynamite},
    {"PILLAR", stg21::ObjectFallingPillar},
    {"FENCE", desertprops::ObjectFenceSands},
    {"CORNER", desertprops::ObjectCornerSands},
    {"ASHIBA", desert::ObjectAshiba},
    {"KAITEN", desert::ObjectTurntable},
    {"WALL FIRE", stg21::ObjectWallFire},
    {"FIRE2", stg21::ObjectFire2},
    {"FIRE3", stg21::ObjectFire3},
    {"FIRE4", stg21::ObjectFire4},
    {"CHIMNEY", stg21::ObjectChimney},
    {"GRAVE", desertprops::ObjectGrave},
    {"TSUBO", desertprops::ObjectTsuboSands},
    {"HAKO", desertprops::ObjectHako},
    {"DAI", desert::ObjectBlockTower},
    {"HATA", desertprops::ObjectHataSands},
    {"HATA2", desertprops::ObjectHata2Sands},
    {"HATADAI", desertprops::ObjectHatadai},
    {"PILLAR2", desertprops::ObjectPillar2},
    {"PILLAR3", desertprops::ObjectPillar3},
    {"PILLAR4", desertprops::ObjectPillar4},
    {"LIGHT", stg21::ObjectSwingLamp},
    {"TAIMATSU", stg21::ObjectTorch},
    {"G LIGHT SW", ObjectGlobalLightSwitch},
};
const int32_t kStg21ObjectLoadCount = int32_t(sizeof kStg21ObjectLoads / sizeof kStg21ObjectLoads[0]);

TaskCallback FindDesertRowLoad(const char* name) {
    if (name != nullptr && std::strcmp(name, kStg21RangeOnly) == 0) {
        StageDataSayOnce("stg21: the rows without an object only keep to their range\n");
        return &PlaceholderObjectExec;
    }
    return FindObjectLoadFunction(name);
}
