#include "src/stagecommon/desert_compound_loads.h"

#include "port/vx_object.h"
#include "src/kernel/stage_module.h"
#include "src/stagecommon/block_towers.h"
#include "src/stagecommon/desert_props.h"
#include "src/stagecommon/desert_set_pieces.h"
#include "src/stagecommon/global_light_switch.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/swing_platforms.h"
#include "src/stagecommon/turn_platforms.h"

namespace desert {

const char* const kCompoundTintNames[kCompoundTintCount] = {"TintModel1", "TintModel2", "TintModel3", "TintModel4",
                                                            "TintModel5", "TintModel6", "TintModel7"};

void TintCompoundModels(StageDataFinds& finds) {
    VxChunkModel* models[kCompoundTintCount] = {};
    for (int32_t i = 0; i < kCompoundTintCount; ++i) {
        VxObject* node = finds.ChunkNode(i);
        models[i] = node != nullptr ? node->chunkModel() : nullptr;
    }
    TintStageModels(models, kCompoundTintCount);
}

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
