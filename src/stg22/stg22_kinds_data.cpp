#include "src/stg22/stg22_kinds_data.h"

#include <iterator>

namespace {

// The items' names after the stage's prefix, in the order of Stg22KindData.
constexpr const char* kStg22KindNames[] = {
    // The gravity boxes and containers.
    "BoxModel",
    "BoxTexlist",
    "WoodModel",
    "WoodTexlist",
    "IronModel",
    "IronTexlist",
    "WoodPieces",
    "IronPieces",
    // The poison barrier, the shutter and the signal crates.
    "PoisonSheet",
    "PoisonTexlist",
    "PoisonFrame",
    "PoisonSpinner",
    "PoisonPieces",
    "ShutterTexlist",
    "ShutterFrame",
    "ShutterPanelRight",
    "ShutterPanelLeft",
    "ShutterPanelInner",
    "ShutterBlinkLamp",
    "ShutterRedLamp",
    "ShutterGreenLamp",
    "CrateModel",
    "CrateTexlist",
    "CratePieces",
    // The rail, the piston machine, KAZ3 and the small kinds.
    "RailModel",
    "KindsTexlist",
    "RailEndA",
    "RailEndB",
    "MechaBase",
    "MechaPiston0",
    "MechaPiston1",
    "MechaPiston2",
    "MechaPiston3",
    "MechaPiston4",
    "MechaPiston5",
    "Kaz3Node",
    "ArrowBase",
    "ArrowFace",
    "PicModel",
    "PicTexlist",
    "LightAModel",
    "LightATexlist0",
    "LightATexlist1",
    "LightATexlist2",
    "LightBcdeModel0",
    "LightBcdeModel1",
    "LightBcdeModel2",
    "LightBcdeTexlist0",
    "LightBcdeTexlist1",
    "LightBcdeTexlist2",
    "LightBcdeChain0Node0",
    "LightBcdeChain0Node1",
    "LightBcdeChain0Node2",
    "LightBcdeChain0Node3",
    "LightBcdeChain1Node0",
    "LightBcdeChain1Node1",
    "LightBcdeChain2Node0",
    "LightBcdeChain2Node1",
    "LightBcdeChain3Node0",
    "LightBcdeChain3Node1",
    "LightBcdeChain3Node2",
    "LightBcdeChain3Node3",
    "CapsuleModel",
};
static_assert(std::size(kStg22KindNames) == kStg22KindDataCount, "every item has its name");

}  // namespace

const void* Stg22KindOverride[kStg22KindDataCount] = {};

StageItemFinds<Stg22KindData>& Stg22KindFinds() {
    static StageItemFinds<Stg22KindData> finds("korvaleStg22", "stage 22", kStg22KindNames, kStg22KindDataCount,
                                               Stg22KindOverride);
    return finds;
}
