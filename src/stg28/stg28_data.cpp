#include "src/stg28/stg28_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg28", in the order of Stg28Data.
constexpr const char* kStg28ItemNames[] = {
    // The module: the death zones, the distant background and the lamp.
    "DeathZones",
    "Background",
    "Lamp",
    // Keys, keyholes and key doors.
    "KeyPartA",
    // The iron bar, walls, blocks, boards and the pyramid.
    "IronBarBase",
    // Snake heads and rails, dishes and statues, chimneys, rings, awnings, torch cups, the neon sign, weeds, eyes,
    // webs, windmills, the ship and lights.
    "SnakeHead",
};
static_assert(std::size(kStg28ItemNames) == kStg28DataCount, "every item has its name");

}  // namespace

const void* Stg28DataOverride[kStg28DataCount] = {};

StageItemFinds<Stg28Data>& Stg28Finds() {
    static StageItemFinds<Stg28Data> finds("korvaleStg28", "stage 28", kStg28ItemNames, kStg28DataCount,
                                           Stg28DataOverride);
    return finds;
}
