#include "src/stg16/stg16_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg16", in the order of Stg16Data.
constexpr const char* kStg16ItemNames[] = {
    // The module: the sky, the two vortices of the wind column, the glow, the death zone.
    "Sky",
    // The wind columns and their flying rocks.
    // The stone heads and their grooves; the warps.
    // The boxes and the floating rocks.
    // The scenery: fans, bones, flags, boards, poles and lens flares.
};
static_assert(std::size(kStg16ItemNames) == kStg16DataCount, "every item has its name");

}  // namespace

const void* Stg16DataOverride[kStg16DataCount] = {};

StageItemFinds<Stg16Data>& Stg16Finds() {
    static StageItemFinds<Stg16Data> finds("korvaleStg16", "stage 16", kStg16ItemNames, kStg16DataCount,
                                           Stg16DataOverride);
    return finds;
}
