#include "src/stagecommon/desert_compound_loads.h"

#include "src/kernel/stage_module.h"
#include "src/stagecommon/block_towers.h"
#include "src/stagecommon/desert_props.h"
#include "src/stagecommon/desert_set_pieces.h"
#include "src/stagecommon/global_light_switch.h"
#include "src/stagecommon/swing_platforms.h"
#include "src/stagecommon/turn_platforms.h"

namespace desert {

const StageObjectLoad kCompoundObjectLoads[] = {
    {"TSUBO", desertprops::ObjectTsuboCompound},
    {"HATA", desertprops::ObjectHataCompound},
    {"HATA2", desertprops::ObjectHata2Compound},
    {"DAI", ObjectBlockTower},
    {"STAFF", desertprops::ObjectStaff},
    {"PILLAR", desertprops::ObjectColumn},
    {"HASHIRA", ObjectSegmentColumn},
    {"KOTEIDAI", desertprops::ObjectKoteidai},
    {"UGOKIDAI", ObjectUgokidai},
    {"KAITEN", ObjectRollingDrum},
    {"WEED", desertprops::ObjectWeed},
    {"WALL", desertprops::ObjectWall},
    {"BLOCK", desertprops::ObjectBlock},
    {"OIL", desertprops::ObjectOil},
    {"FENCE", desertprops::ObjectFenceCompound},
    {"CORNER", desertprops::ObjectCornerCompound},
    {"MAT", desertprops::ObjectMat},
    {"G LIGHT SW", ObjectGlobalLightSwitch},
};
const int32_t kCompoundObjectLoadCount = int32_t(sizeof kCompoundObjectLoads / sizeof kCompoundObjectLoads[0]);

}  // namespace desert
