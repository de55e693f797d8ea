#include "src/stg48/stg48_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg48", in the order of Stg48Data.
constexpr const char* kStg48ItemNames[] = {
    // The module: the arena's lamps, glow cones and beacon.
    "Lamp",   "LampTexlist",   "Cone",        "ConeTexlist",        "Animated",   "AnimatedTexlist",
    "Beacon", "BeaconTexlist", "BeaconFixed", "BeaconFixedTexlist", "DeathZones",
};
static_assert(std::size(kStg48ItemNames) == kStg48DataCount, "every item has its name");

}  // namespace

const void* Stg48DataOverride[kStg48DataCount] = {};

StageItemFinds<Stg48Data>& Stg48Finds() {
    static StageItemFinds<Stg48Data> finds("korvaleStg48", "stage 48", kStg48ItemNames, kStg48DataCount,
                                           Stg48DataOverride);
    return finds;
}
