#include "src/stg18/stg18_data.h"

#include <iterator>

#include "port/vx_texlist.h"

namespace {

// The items' names after "korvaleStg18", in the order of Stg18Data.
constexpr const char* kStg18ItemNames[] = {
    // The module: the death zone, the sheets and falls, the distant scenery, the debris, the lens flares, hint tables.
    "DeathZone", "SeaSheetAbove", "BasinSheetAbove", "CoveSheetAbove", "InletSheetAbove", "WestSheetAbove",
    "EastSheetAbove", "SeaSheetBelow", "BasinSheetBelow", "BasinFallSheetBelow", "BasinFarSheetBelow", "CoveSheetBelow",
    "InletSheetBelow", "SeaFall", "BasinFallNear", "BasinFallNear2", "BasinFallFar", "FallTexlist", "SeaFallKeys",
    "DistantScenery", "DistantTexlist", "DebrisTexlist", "SplashModels", "SplashTexlist",
    // The turtles and the fish schools.
    "KameTree", "KameTexlist", "KameSwimMotion", "KameHomeIdleMotion", "KameHomeStirMotion", "KameSwimOverMotion",
    "KameLandingMotion", "KameLand", "KameEyeTable", "KameLoop", "FishModel1", "FishModel2", "FishModel3",
    "FishTexlist1", "FishTexlist2", "FishTexlist3",
    // Crates, warps, plants and butterflies, props, pots and the pool.
    "CrateTexlist0", "CrateTexlist1", "CrateModel0", "CrateModel1", "CratePieces0", "CratePieces1", "WarpTexlist0",
    "WarpTexlist1", "WarpModel0", "WarpModel1", "SasaTexlist0", "SasaTexlist1", "SasaModel0", "SasaModel1",
    "SasaRustle0", "SasaRustle1", "FlowerTexlist0", "FlowerTexlist1", "FlowerModel0", "FlowerModel1", "FlowerRustle0",
    "FlowerRustle1", "LeafTexlist0", "LeafTexlist1", "LeafModel0", "LeafModel1", "LeafRustle0", "LeafRustle1",
    "Plant2Texlist", "Plant2Tree", "Plant2Motion", "Plant2Shape", "Plant3Texlist", "Plant3Tree", "Plant3Motion",
    "Plant3Shape", "ButterflyTexlist0", "ButterflyTexlist1", "ButterflyTexlist2", "ButterflyWing00", "ButterflyWing01",
    "ButterflyWing02", "ButterflyWing10", "ButterflyWing11", "ButterflyWing12", "ButterflyWing20", "ButterflyWing21",
    "ButterflyWing22", "PalmTexlist", "PalmModel", "PalmTemplate", "CanoeTexlist", "CanoeModel", "CanoeTemplate",
    "ChinTexlist", "ChinModel", "ChinTemplate", "Chin2Texlist", "Chin2Model", "Chin2Template", "Chin3Texlist",
    "Chin3Model", "Chin3Template", "ShelfTexlist", "ShelfModel", "ShelfTemplate", "StakeTexlist0", "StakeTexlist1",
    "StakeModel0", "StakeModel1", "PotTexlist", "PotModel", "PotPieces", "MiniPotTexlist", "MiniPotModel",
    "PoolTexlist", "PoolBasin", "PoolFloorTemplate", "PoolWaterTexlist", "PoolWater",
    // The currents.
};
static_assert(std::size(kStg18ItemNames) == kStg18DataCount, "every item has its name");

}  // namespace

const void* Stg18DataOverride[kStg18DataCount] = {};

StageItemFinds<Stg18Data>& Stg18Finds() {
    static StageItemFinds<Stg18Data> finds("korvaleStg18", "stage 18", kStg18ItemNames, kStg18DataCount,
                                           Stg18DataOverride);
    return finds;
}

VxTexlist* Stg18BoundTexlist(Stg18Data item, VxTexlist* fallback) {
    VxTexlist* list = Stg18Finds().Texlist(item, 1);
    if (list == nullptr || list->textures == nullptr || vxBindableEntry(list->textures[0]) == nullptr) return fallback;
    return list;
}
