#include "src/stg43/stg43_data.h"

#include <iterator>

namespace {

// The items' names after the stage's prefix, in the order of Stg43Data.
constexpr const char* kStg43ItemNames[] = {
    // The modules (skies, planets) and the path carts with the final jump.
    "SkyPlanetA",
    // The drill chaser, targets, gates, signs, laser turrets and meteors.
    "DrillBody",
};
static_assert(std::size(kStg43ItemNames) == kStg43DataCount, "every item has its name");

}  // namespace

const void* Stg43DataOverride[kStg43DataCount] = {};
const void* Stg53DataOverride[kStg43DataCount] = {};

StageItemFinds<Stg43Data>& Stg43Finds() {
    static StageItemFinds<Stg43Data> finds("korvaleStg43", "stage 43", kStg43ItemNames, kStg43DataCount,
                                           Stg43DataOverride);
    return finds;
}

StageItemFinds<Stg43Data>& Stg53Finds() {
    static StageItemFinds<Stg43Data> finds("korvaleStg53", "stage 53", kStg43ItemNames, kStg43DataCount,
                                           Stg53DataOverride);
    return finds;
}
