#include "src/stg24/stg24_hatch_data.h"

#include <iterator>

namespace {
constexpr const char* kStg24HatchNames[] = {
    "HatchALand",    "HatchAOpenLamp",  "HatchALid",   "HatchALamp",       "HatchAPop",  "HatchATexlist",
    "HatchBLand",    "HatchBOpenLamp",  "HatchBLid",   "HatchBClosedLamp", "HatchBLamp", "HatchBPop",
    "HatchBTexlist", "HatchAirTexlist", "MachineBody", "MachineTexlist",
};
static_assert(std::size(kStg24HatchNames) == kStg24HatchDataCount, "every hatch item has its name");
}  // namespace

const void* Stg24HatchDataOverride[kStg24HatchDataCount] = {};

StageItemFinds<Stg24HatchData>& Stg24HatchFinds() {
    static StageItemFinds<Stg24HatchData> finds("korvaleStg24", "stage 24's hatches and machine", kStg24HatchNames,
                                                kStg24HatchDataCount, Stg24HatchDataOverride);
    return finds;
}
