#include "src/stg21/stg21_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg21", in the order of Stg21Data.
constexpr const char* kStg21ItemNames[] = {
    // The module: death zones, far pieces, sand flows and the tint models.
    "DeathZones",
    // Pillars, charges, the pillar debris, fires, torches, lamps and chimneys.
    "PillarStanding",
};
static_assert(std::size(kStg21ItemNames) == kStg21DataCount, "every item has its name");

}  // namespace

const void* Stg21DataOverride[kStg21DataCount] = {};

StageItemFinds<Stg21Data>& Stg21Finds() {
    static StageItemFinds<Stg21Data> finds("korvaleStg21", "stage 21", kStg21ItemNames, kStg21DataCount,
                                           Stg21DataOverride);
    return finds;
}
