#include "src/stg18/stg18_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg18", in the order of Stg18Data.
constexpr const char* kStg18ItemNames[] = {
    // The module: the death zone, the sheets and falls, the distant scenery, the debris, the lens flares, hint tables.
    "DeathZone",
    // The turtles and the fish schools.
    // Crates, warps, plants and butterflies, props, pots and the pool.
    // The currents.
};
static_assert(std::size(kStg18ItemNames) == kStg18DataCount, "every item has its name");

}  // namespace

const void* Stg18DataOverride[kStg18DataCount] = {};

StageItemFinds<Stg18Data>& Stg18Finds() {
    static StageItemFinds<Stg18Data> finds("korvaleStg18", "stage 18", kStg18ItemNames, kStg18DataCount,
                                           Stg18DataOverride);
    return finds;
}
