#include "src/stg35/stg35_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg35", in the order of Stg35Data.
constexpr const char* kStg35ItemNames[] = {
    "Panels",     "PanelAnimations", "Pools",       "Fans",         "RailPulseA",  "RailPulseB",
    "BeamBlade",  "BeamGlow",        "BeamHalo",    "ChaseRun0",    "ChaseRun1",   "ChaseRun2",
    "ChaseRun3",  "ChaseRun4",       "ChaseRun5",   "ChaseGroups",  "HueRamp",     "Heights",
    "FanTexlist", "RailTexlist",     "BeamTexlist", "ChaseTexlist", "GlowTexlist",
};
static_assert(std::size(kStg35ItemNames) == kStg35DataCount, "every item has its name");

}  // namespace

const void* Stg35DataOverride[kStg35DataCount] = {};

StageItemFinds<Stg35Data>& Stg35Finds() {
    static StageItemFinds<Stg35Data> finds("korvaleStg35", "stage 35", kStg35ItemNames, kStg35DataCount,
                                           Stg35DataOverride);
    return finds;
}
