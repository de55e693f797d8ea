#include "src/stg27/stg27_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg27", in the order of Stg27Data.
constexpr const char* kStg27ItemNames[] = {
    // The module: the death zones, the distant scene, the visibility picture, lamps and markers.
    "DeathZone", "DistantScene",
    // Stage 27's own kinds.
};
static_assert(std::size(kStg27ItemNames) == kStg27DataCount, "every item has its name");

}  // namespace

const void* Stg27DataOverride[kStg27DataCount] = {};

StageItemFinds<Stg27Data>& Stg27Finds() {
    static StageItemFinds<Stg27Data> finds("korvaleStg27", "stage 27", kStg27ItemNames, kStg27DataCount,
                                           Stg27DataOverride);
    return finds;
}
