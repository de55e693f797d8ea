#include "src/stg23/stg23_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg23", in the order of Stg23Data.
constexpr const char* kStg23ItemNames[] = {
    // The module: death zones, far pieces, sand flows and the tint models.
    "DeathZones",
};
static_assert(std::size(kStg23ItemNames) == kStg23DataCount, "every item has its name");

}  // namespace

const void* Stg23DataOverride[kStg23DataCount] = {};

StageItemFinds<Stg23Data>& Stg23Finds() {
    static StageItemFinds<Stg23Data> finds("korvaleStg23", "stage 23", kStg23ItemNames, kStg23DataCount,
                                           Stg23DataOverride);
    return finds;
}
