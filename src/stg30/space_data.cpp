#include "src/stg30/space_data.h"

#include <iterator>

namespace {

// The items' names after the stage's prefix, in the order of SpaceData.
constexpr const char* kSpaceItemNames[] = {
    // Stage 40's module: its backdrop and planets, the wind ring and the
    // tunnel sound.
    "BackdropA",
    "BackdropB",
    "PlanetC",
    "PlanetD",
    "BackdropListA",
    "BackdropListB",
    "PlanetListC",
    "PlanetListD",
    "WindRing",
    "WindSwirl",
    "WindRingList",
    // Grind rails and the stage rocket.
    "RailG",
    "RailGList",
    "RailGB",
    "RailGBList",
    "RailR0",
    "RailR1",
    "RailR2",
    "RailR0List",
    "RailR1List",
    "RailR2List",
    "RailGSolid",
    "RailGBSolid",
    // Burst debris and meteors.
    "Burst0",
    "Burst1",
    "Burst2",
    "Burst3",
    "BurstList0",
    "BurstList1",
    "BurstList2",
    "BurstList3",
    "Meteor0",
    "Meteor1",
    "Meteor2",
    "Meteor3",
    "MeteorList0",
    "MeteorList1",
    "MeteorList2",
    "MeteorList3",
    "Streak",
    "StreakList",
    // Gravity cylinders.
    "CylinderBody0",
    "CylinderRing0",
    "CylinderRotor0",
    "CylinderTexlist0",
    "CylinderBody1",
    "CylinderRing1",
    "CylinderRotor1",
    "CylinderTexlist1",
    "CylinderBodyLand",
    "CylinderParts",
    "CylinderPartsTexlist",
    "SparkSource",
    "SparkSourceTexlist",
    "SparkBeam",
    "SparkBeamTexlist",
    "SparkArc1",
    "SparkArc1Texlist",
    "SparkArc2",
    "SparkArc2Texlist",
    "SparkArc3",
    "SparkArc3Texlist",
    // The fuse fireball, deck platforms, signs, lamps and pick-ups.
    "FireBall",
    "FireBallList",
    "FireFragmentLarge",
    "FireFragmentLargeList",
    "FireFragmentSmall",
    "FireFragmentSmallList",
    "DeckTemplate",
    "DeckShow",
    "DeckLamp",
    "DeckList",
    "DeckSide0",
    "DeckSide1",
    "DeckSide2",
    "DeckSide3",
    "DeckSideShow0",
    "DeckSideShow1",
    "DeckSideShow2",
    "DeckSideShow3",
    "SignTrick",
    "SignTrickList",
    "SignEndE",
    "SignEndEListA",
    "SignEndEListB",
    "SignShipBoard",
    "SignShipLamp",
    "SignShipScreen",
    "SignShipList",
    "SignEndA",
    "SignEndB",
    "SignEndListA",
    "SignEndListB",
    "LightBar",
    "LightBarLamps",
    "LightBarList",
    "ArrowA",
    "ArrowB",
    "ArrowListA",
    "ArrowListB",
    "PickUp",
    "PickUpList",
};
static_assert(std::size(kSpaceItemNames) == kSpaceDataCount, "every item has its name");

}  // namespace

const void* Stg30SpaceOverride[kSpaceDataCount] = {};
const void* Stg40SpaceOverride[kSpaceDataCount] = {};

StageItemFinds<SpaceData>& Stg30Finds() {
    static StageItemFinds<SpaceData> finds("korvaleStg30", "stage 30", kSpaceItemNames, kSpaceDataCount,
                                           Stg30SpaceOverride);
    return finds;
}

StageItemFinds<SpaceData>& Stg40Finds() {
    static StageItemFinds<SpaceData> finds("korvaleStg40", "stage 40", kSpaceItemNames, kSpaceDataCount,
                                           Stg40SpaceOverride);
    return finds;
}
