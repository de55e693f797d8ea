// Stage 45's object list: the common objects, the platform "KAITEN" of its
// own and the desert's objects (the fires, torches and chimneys under the
// desert's lookup names).
#include <cstring>

#include "src/stagecommon/desert_props.h"
#include "src/stagecommon/desert_set_pieces.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/swing_platforms.h"
#include "src/stg45/stg45.h"

namespace {

ObjectListRow gStg45ListRows[kStg45ObjectRows] = {};
ObjectList gStg45ObjectList = {0, nullptr};

// The rows' own loads, asked before the common names: the platform and the
// desert's objects.
const StageObjectLoad kStg45ObjectLoads[] = {
    {"KAITEN", stg45::ObjectKaiten},         {"FENCE", desertprops::ObjectFenceSands},
    {"ASHIBA", desert::ObjectAshiba},        {"TSUBO", desertprops::ObjectTsuboSands},
    {"PILLAR2", desertprops::ObjectPillar2}, {"PILLAR3", desertprops::ObjectPillar3},
    {"PILLAR4", desertprops::ObjectPillar4},
};
constexpr int32_t kStg45ObjectLoadCount = int32_t(sizeof kStg45ObjectLoads / sizeof kStg45ObjectLoads[0]);

}  // namespace

// Every row of task level 2; work flags 0x02, flags 0 and the default range
// unless the row says otherwise.
const StageRowSpec kStg45Rows[kStg45ObjectRows] = {
    {"RING", "RING", 0x02, 0, 0},
    {"RING_LINEAR", "RING_LINEAR", 0x02, 0, 0},
    {"RING_CIRCLE", "RING_CIRCLE", 0x02, 0, 0},
    {"SPRA", "SPRA", 0x02, 0, 0},
    {"SPRB", "SPRB", 0x02, 0, 0},
    {"3SPRING", "3SPRING", 0x02, 0, 0},
    {"BIGJUMP", "BIGJUMP", 0x06, 0, 0},
    {"KASOKU", "KASOKU", 0x02, 0, 0},
    {"SWITCH", "SWITCH", 0x02, 0, 0},
    {"ITEMBOX", "ITEMBOX", 0x02, 0, 0},
    {"ITEMBOXAIR", "ITEMBOXAIR", 0x02, 0, 0},
    {"ITEMBOXBALLOON", "ITEMBOXBALLOON", 0x02, 0, 0},
    {"ITEMBOXBAL GEN", "ITEMBOXBAL GEN", 0x02, 0, 0},
    {"UDREEL", "UDREEL", 0x02, 0, 0},
    {"DYNAMITE", "DYNAMITE", 0x02, 0, 0},
    {"ORI", "ORI", 0x02, 0, 0},
    {"CONTWOOD", "CONTWOOD", 0x02, 0, 0},
    {"CONTIRON", "CONTIRON", 0x02, 0, 0},
    {"SOLIDBOX", "SOLIDBOX", 0x02, 0, 0},
    {"ROCKET", "ROCKET", 0x06, 0, 0},
    {"ROCKETMISSSILE", "ROCKETMISSSILE", 0x06, 0, 0},
    {"BUNCHIN", "BUNCHIN", 0x06, 0, 0},
    {"IRONBALL2", "IRONBALL2", 0x02, 0, 0},
    {"SPHERE", "SPHERE", 0x02, 0, 0},
    {"CCYL", "CCYL", 0x02, 0, 0},
    {"CCUBE", "CCUBE", 0x02, 0, 0},
    {"CWALL", "CWALL", 0x02, 0, 0},
    {"CCIRCLE", "CCIRCLE", 0x02, 0, 0},
    {"MODMOD", "MODMOD", 0x02, 0, 0},
    {"LIGHT SW", "LIGHT SW", 0x02, 0, 0},
    {"STOPLOCKON", "STOPLOCKON", 0x02, 0x0001, 640000},
    {"EFLENSF0", "EFLENSF0", 0x02, 0x0002, 0},
    {"EFFOBJ0", "EFFOBJ0", 0x02, 0, 0},
    {"DMYOBJ", "DMYOBJ", 0x02, 0, 0},
    {"RING", "RING", 0x02, 0x0010, 0},
    {"KAITEN", "KAITEN", 0x06, 0x0001, 1000000},
    {"FENCE", "FENCE", 0x02, 0x0001, 360000},
    {"ASHIBA", "ASHIBA", 0x0E, 0x0001, 360000},
    {"CHIMNEY", "CHIMNEY@21", 0x02, 0x0001, 25000000},
    {"TSUBO", "TSUBO", 0x02, 0, 0},
    {"PILLAR2", "PILLAR2", 0x02, 0x0001, 9000000},
    {"PILLAR3", "PILLAR3", 0x02, 0x0001, 9000000},
    {"PILLAR4", "PILLAR4", 0x02, 0x0001, 9000000},
    {"FIRE4", "FIRE4@21", 0x02, 0x0001, 1000000},
    {"TAIMATSU", "TAIMATSU@21", 0x02, 0, 0},
};

const ObjectList* Stg45ObjectList() {
    if (gStg45ObjectList.rows == nullptr)
        BuildStageObjectList(&gStg45ObjectList, gStg45ListRows, kStg45Rows, kStg45ObjectRows, kStg45ObjectLoads,
                             kStg45ObjectLoadCount, FindObjectLoadFunction);
    return &gStg45ObjectList;
}
