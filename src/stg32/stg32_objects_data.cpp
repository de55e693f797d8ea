#include "src/stg32/stg32_objects_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg32", in the order of Stg32Item.
constexpr const char* kStg32ItemNames[] = {
    // The shutters and the small kinds.
    "BigShutter",
    "BigShutterSolid",
    "BigShutterTexlist",
    "MeteoShutClosed",
    "MeteoShutOpen",
    "MeteoShutLamp0",
    "MeteoShutLamp1",
    "MeteoShutTexlist",
    "MeteoShutSolidClosed",
    "MeteoShutSolidOpen",
    "Bar",
    "BarLand",
    "BarTexlist",
    "StageLook0",
    "StageLook1",
    "StageTexlist",
    "StageLand0",
    "StageLand1",
    "BoringBase",
    "BoringDrill",
    "BoringTexlist",
    "Bline",
    "BlineTexlist",
    "Fence",
    "FenceLamp",
    "FenceTexlist",
    "DmarkLook0",
    "DmarkLook1",
    "DmarkLamp0",
    "DmarkLamp1",
    "DmarkSolid0",
    "DmarkSolid1",
    "DmarkTexlist",
    "PoleBase",
    "PoleHead",
    "PoleLamp",
    "PoleTexlist",
    "Pic",
    "PicTexlist0",
    "PicTexlist1",
    "PicTexlist2",
    // The tank, the containers and the breakables.
    "Tank",
    "TankList",
    "TankBroken",
    "TankBrokenList",
    "TankPieces",
    "AirContNode",
    "AirCont",
    "AirContLamp",
    "AirContList",
    "MdContBoxNode",
    "MdContBox",
    "MdContBoxLamp",
    "MdContBoxList",
    "MdContBoxPieces",
    "MdContWood",
    "MdContWoodList",
    "Iron3",
    "Iron3List",
    "WoodDebris",
    "IronDebris",
    "Solid3",
    "Solid3List",
    "HazBomb",
    "HazBombList",
};
static_assert(std::size(kStg32ItemNames) == kStg32ItemCount, "every item has its name");

}  // namespace

const void* Stg32ItemOverride[kStg32ItemCount] = {};

StageItemFinds<Stg32Item>& Stg32Finds() {
    static StageItemFinds<Stg32Item> finds("korvaleStg32", "stage 32", kStg32ItemNames, kStg32ItemCount,
                                           Stg32ItemOverride);
    return finds;
}
