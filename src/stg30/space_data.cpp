#include "src/stg30/space_data.h"

#include <iterator>

namespace {

// The items' names after the stage's prefix, in the order of SpaceData.
constexpr const char* kSpaceItemNames[] = {
    // Stage 40's module: its backdrop and planets, the wind ring and the
    // tunnel sound.
    "BackdropA",
    // Grind rails and the stage rocket.
    "RailG",
    // Burst debris and meteors.
    "Burst0",
    // Gravity cylinders.
    "CylinderBody0",
    // The fuse fireball, deck platforms, signs, lamps and pick-ups.
    "FireBall",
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
