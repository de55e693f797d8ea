#include "src/stg13/stg14_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg14", in the order of Stg14Data.
constexpr const char* kStg14ItemNames[] = {
    "Sky",
    "SkyTexlist",
    "VisibilityPicture",
    "BattleMusic",
    // The shaking lanes.
    "Lane",
    "LaneIntact",
    "LaneIntactChunk",
    "LaneIntactTexlist",
    "LaneCracked",
    "LaneCrackedChunk",
    "LaneCrackedTexlist",
    "LaneCrackTree",
    // The roadside models, the road block and the placeable rail.
    "RoadFamilyObjects",
    "RoadFamilyPoles",
    "RoadFamilyArrows",
    "ArrowLand",
    "TollGate",
    "TollGateTexlist",
    "TollGateLand",
    "Forked",
    "ForkedTexlist",
    "Panel",
    "PanelTexlist",
    "RoadBlock",
    "RoadBlockTexlist",
    "RoadBlockLamps",
    "RoadBlockGlow",
    "RailBlock",
    "RailBlockTexlist",
};
static_assert(std::size(kStg14ItemNames) == kStg14DataCount, "every item has its name");

}  // namespace

const void* Stg14DataOverride[kStg14DataCount] = {};

StageItemFinds<Stg14Data>& Stg14Finds() {
    static StageItemFinds<Stg14Data> finds("korvaleStg14", "stage 14", kStg14ItemNames, kStg14DataCount,
                                           Stg14DataOverride);
    return finds;
}
