#include "src/stg13/stg17_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg17", in the order of Stg17Data.
constexpr const char* kStg17ItemNames[] = {
    "Sky",
    "SkyTexlist",
    "VisibilityPicture",
    // The shaking lanes.
    "Lane",
    "LaneRocking",
    "LaneIntact",
    "LaneIntactChunk",
    "LaneIntactTexlist",
    "LaneCracked",
    "LaneCrackedChunk",
    "LaneCrackedTexlist",
    "LaneCrackTree",
    // The road props, the flying papers and the parked cars.
    "RobjModels",
    "PoleModels",
    "PoleChildModels",
    "PropGlowTexlist",
    "PaperNode",
    "PaperTexlist",
    "SignBoardNode",
    "SignBoardTexlist",
    "SignBoardLargeNode",
    "SignBoardLargeTexlist",
    "BarrierNode",
    "BarrierTexlist",
    "BarrierShape",
    "BarrierPieces",
    "SandNode",
    "SandTexlist",
    "SandShape",
    "SandMotion",
    "FanNode",
    "FanTexlist",
    "FanShape",
    "CarBeaconTexlist",
    "CarFootprintBox",
    // The roadside panel.
    "Panel",
    "PanelTexlist",
};
static_assert(std::size(kStg17ItemNames) == kStg17DataCount, "every item has its name");

}  // namespace

const void* Stg17DataOverride[kStg17DataCount] = {};

StageItemFinds<Stg17Data>& Stg17Finds() {
    static StageItemFinds<Stg17Data> finds("korvaleStg17", "stage 17", kStg17ItemNames, kStg17DataCount,
                                           Stg17DataOverride);
    return finds;
}
