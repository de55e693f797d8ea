#include "src/stg44/stg44_data.h"

#include <iterator>

namespace {

// The items' names after the stage's prefix, in the order of Stg44Data.
constexpr const char* kStg44ItemNames[] = {
    // The modules (skies, fog) and the gravity fields.
    "SkyDome",
    "SkyStars",
    "SkyPlanetA",
    "SkyPlanetB",
    "SkyPlanetC",
    "SkyList",
    // The lorries and boxes, fire mines and fireballs, breakables and props.
    "LorryCab",
    "LorryCabShow",
    "LorryTrailer",
    "LorryTrailerShow",
    "LorryLamp",
    "MoverBox",
    "MoverBoxShow",
    "LoopPaths",
    "OrbitPath",
    "FireMine",
    "MineFragmentA",
    "MineFragmentB",
    "OrbitFireball",
    "ShutterTemplate",
    "ShutterFrame",
    "ShutterLampA",
    "ShutterLampB",
    "OreLarge",
    "OreLargeBroken",
    "OreSmall",
    "OreSmallBroken",
    "OreShardA",
    "OreShardB",
    "PickLook0",
    "PickLook1",
    "PickLook2",
    "ScaffoldTemplate",
    "ScaffoldFormA",
    "ScaffoldFormB",
    "ScaffoldLight",
    "MarkTemplate",
    "MarkLook0",
    "MarkLook1",
    "MarkLook2",
    "MarkLook3",
    "MarkLight",
    "PlatformTemplate",
    "PlatformSecond",
    "PoleBody",
    "PoleLamp",
    "Planter",
    "SignalLook0",
    "SignalLook1",
    "SignalLook2",
    "SignalLight",
    "LineRing",
    "FenceFrame",
    "FenceField",
    "PlatformShow",
};
static_assert(std::size(kStg44ItemNames) == kStg44DataCount, "every item has its name");

}  // namespace

const void* Stg44DataOverride[kStg44DataCount] = {};
const void* Stg50DataOverride[kStg44DataCount] = {};

StageItemFinds<Stg44Data>& Stg44Finds() {
    static StageItemFinds<Stg44Data> finds("korvaleStg44", "stage 44", kStg44ItemNames, kStg44DataCount,
                                           Stg44DataOverride);
    return finds;
}

StageItemFinds<Stg44Data>& Stg50Finds() {
    static StageItemFinds<Stg44Data> finds("korvaleStg50", "stage 50", kStg44ItemNames, kStg44DataCount,
                                           Stg50DataOverride);
    return finds;
}
