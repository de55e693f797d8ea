#include "src/stg27/stg55_data.h"

#include <iterator>

namespace {

// The items' names after the stage's prefix, in the order of Stg55Data.
constexpr const char* kStg55ItemNames[] = {
    "BackgroundTree",
    "BackgroundLamp",
    "DeathZone",
};
static_assert(std::size(kStg55ItemNames) == kStg55DataCount, "every item has its name");

}  // namespace

const void* Stg55DataOverride[kStg55DataCount] = {};

StageItemFinds<Stg55Data>& Stg55Finds() {
    static StageItemFinds<Stg55Data> finds("korvaleStg55", "stage 55", kStg55ItemNames, kStg55DataCount,
                                           Stg55DataOverride);
    return finds;
}
