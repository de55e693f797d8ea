#include "src/stg36/stg36_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg36", in the order of Stg36Data.
constexpr const char* kStg36ItemNames[] = {
    "Panels",      "PanelAnimations", "PanelTexlist",     "RailA",         "RailB",   "RailTexlist", "RailPlaces",
    "ChaseGroups", "ChasePlaces",     "ChaseTexlist",     "FanBlade",      "FanGlow", "FanHalo",     "FanPlaces",
    "BeamTexlist", "HueRamp",         "FloorGlowTexlist", "FloorTemplate",
};
static_assert(std::size(kStg36ItemNames) == kStg36DataCount, "every item has its name");

}  // namespace

const void* Stg36DataOverride[kStg36DataCount] = {};

StageItemFinds<Stg36Data>& Stg36Finds() {
    static StageItemFinds<Stg36Data> finds("korvaleStg36", "stage 36", kStg36ItemNames, kStg36DataCount,
                                           Stg36DataOverride);
    return finds;
}
