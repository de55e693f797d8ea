// Stage 18's object list and the coast's own object loads.
#include <cstring>

#include "src/stagecommon/common_stage_rows.h"
#include "src/stagecommon/global_light_switch.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stg18/crate.h"
#include "src/stg18/currents.h"
#include "src/stg18/fish.h"
#include "src/stg18/lens_flare.h"
#include "src/stg18/plants.h"
#include "src/stg18/props.h"
#include "src/stg18/stg18.h"
#include "src/stg18/turtle.h"
#include "src/stg18/warp_hole.h"

// The common objects (rows 0 to 55, the lens flare of row 53 being the
// coast's own), the gold enemy and the five enemy kinds (existing kinds of
// the common enemies), the coast's objects with their ranges, the common
// rows between them and the light switch.
const StageRowSpec kStg18Rows[kStg18ObjectRows] = {
    KORVALE_COMMON_STAGE_ROWS("MINIMAL"),
    {"E GOLD", "E GOLD", 2, 0x0004, 0},
    {"E OLB", "E OLB", 2, 0x0004, 0},
    {"E DOSK", "E DOSK", 2, 0x0004, 0},
    {"E VIRLA", "E VIRLA", 2, 0x0004, 0},
    {"E UZ", "E UZ", 2, 0x0004, 0},
    {"KAME", "KAME", 0x06, 0x0001, 4000000},
    {"WIND", "WIND", 0x0A, 0x0000, 0},
    {"SIDEWIND", "SIDEWIND", 0x02, 0x0000, 0},
    {"RING", "RING", 2, 0x0010, 0},
    {"RING", "RING", 2, 0x0010, 0},
    {"PLANT2", "PLANT2", 0x02, 0x0000, 0},
    {"PLANT3", "PLANT3", 0x02, 0x0000, 0},
    {"POOL", "POOL", 0x02, 0x0001, 640000},
    {"WARP", "WARP", 0x02, 0x0001, 1000000},
    {"CANOE", "CANOE", 0x02, 0x0000, 0},
    {"PALM", "PALM", 0x02, 0x0001, 640000},
    {"SASA", "SASA", 0x02, 0x0001, 640000},
    {"LEAF", "LEAF", 0x02, 0x0001, 360000},
    {"FLOWER", "FLOWER", 0x02, 0x0001, 360000},
    {"CHIN", "CHIN", 0x02, 0x0000, 0},
    {"CHIN2", "CHIN2", 0x02, 0x0000, 0},
    {"CHIN3", "CHIN3", 0x02, 0x0000, 0},
    {"TSUBO", "TSUBO", 0x02, 0x0001, 360000},
    {"RING", "RING", 2, 0x0010, 0},
    {"MINITSUBO", "MINITSUBO", 0x03, 0x0000, 0},
    {"FISH", "FISH", 0x0A, 0x0000, 0},
    {"BUTTERFLY", "BUTTERFLY", 0x02, 0x0001, 90000},
    {"LIGHT SW", "LIGHT SW", 2, 0, 0},
    {"RING", "RING", 2, 0x0010, 0},
    {"STAKE", "STAKE", 0x02, 0x0000, 0},
    {"SHELF", "SHELF", 0x02, 0x0000, 0},
    {"WPCONT", "WPCONT", 0x02, 0x0000, 0},
    {"E PELA", "E PELA", 2, 0x0004, 0},
    {"SG_ITEMBOX", "SG_ITEMBOX", 2, 0x0001, 90000},
    {"SG_RING", "SG_RING", 2, 0x0001, 90000},
    {"SG_SPRA", "SG_SPRA", 2, 0x0001, 90000},
    {"SG_SPRB", "SG_SPRB", 2, 0x0001, 90000},
    {"SG_SEARCHBOX", "SG_SEARCHBOX", 2, 0x0001, 90000},
    {"GEMSTONE_F", "GEMSTONE_F", 2, 0x0085, 1000000},
    {"ITEMBOX2_B", "ITEMBOX2_B", 2, 0x0030, 0},
    {"G LIGHT SW", "G LIGHT SW", 2, 0, 0},
    {"WARP_N", "WARP", 0x02, 0x0000, 0},
};

// The coast's own objects, asked before the common names (other stages'
// "WIND", "WARP" and the common lens flare are other objects).
const StageObjectLoad kStg18ObjectLoads[] = {
    {"EFLENSF0", ObjectLensFlare_stg18},
    {"KAME", ObjectKame},
    {"WIND", stg18::ObjectWind},
    {"SIDEWIND", stg18::ObjectSideWind},
    {"PLANT2", stg18::ObjectPlant2},
    {"PLANT3", stg18::ObjectPlant3},
    {"POOL", stg18::ObjectPool},
    {"WARP", stg18::ObjectWarp_stg18},
    {"CANOE", stg18::ObjectCanoe},
    {"PALM", stg18::ObjectPalm_stg18},
    {"SASA", stg18::ObjectSasa},
    {"LEAF", stg18::ObjectLeaf},
    {"FLOWER", stg18::ObjectFlower},
    {"CHIN", stg18::ObjectChin},
    {"CHIN2", stg18::ObjectChin2},
    {"CHIN3", stg18::ObjectChin3},
    {"TSUBO", stg18::ObjectTsubo_stg18},
    {"MINITSUBO", stg18::ObjectMiniTsubo},
    {"FISH", ObjectFish},
    {"BUTTERFLY", stg18::ObjectButterfly_stg18},
    {"STAKE", stg18::ObjectStake},
    {"SHELF", stg18::ObjectShelf},
    {"WPCONT", stg18::ObjectWpcont},
    {"G LIGHT SW", ObjectGlobalLightSwitch},
};
const int32_t kStg18ObjectLoadCount = int32_t(sizeof kStg18ObjectLoads / sizeof kStg18ObjectLoads[0]);

// The coast's objects another stage's list places (stage 46's lagoon),
// under lookup names of their own ("@18") so that no other stage's name in
// the registry is taken.
const StageObjectLoad kStg18SharedLoads[] = {
    {"WIND@18", stg18::ObjectWind},           {"PLANT2@18", stg18::ObjectPlant2},
    {"PLANT3@18", stg18::ObjectPlant3},       {"POOL@18", stg18::ObjectPool},
    {"WARP@18", stg18::ObjectWarp_stg18},     {"CANOE@18", stg18::ObjectCanoe},
    {"PALM@18", stg18::ObjectPalm_stg18},     {"SASA@18", stg18::ObjectSasa},
    {"LEAF@18", stg18::ObjectLeaf},           {"FLOWER@18", stg18::ObjectFlower},
    {"CHIN@18", stg18::ObjectChin},           {"TSUBO@18", stg18::ObjectTsubo_stg18},
    {"MINITSUBO@18", stg18::ObjectMiniTsubo}, {"FISH@18", ObjectFish},
    {"STAKE@18", stg18::ObjectStake},         {"SHELF@18", stg18::ObjectShelf},
    {"WPCONT@18", stg18::ObjectWpcont},
};
const int32_t kStg18SharedLoadCount = int32_t(sizeof kStg18SharedLoads / sizeof kStg18SharedLoads[0]);

TaskCallback FindCoastRowLoad(const char* name) {
    if (name != nullptr && std::strcmp(name, kStg18RangeOnly) == 0) {
        StageDataSayOnce("stg18: the rows without an object only keep to their range\n");
        return &PlaceholderObjectExec;
    }
    return FindObjectLoadFunction(name);
}
