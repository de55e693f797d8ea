#include "src/stg22/stg22_kinds_data.h"

#include <iterator>

namespace {

// The items' names after the stage's prefix, in the order of Stg22KindData.
constexpr const char* kStg22KindNames[] = {
    // The gravity boxes and containers.
    "BoxModel",
    // The poison barrier, the shutter and the signal crates.
    "PoisonSheet",
    // The rail, the piston machine, KAZ3 and the small kinds.
    "RailModel",
};
static_assert(std::size(kStg22KindNames) == kStg22KindDataCount, "every item has its name");

}  // namespace

const void* Stg22KindOverride[kStg22KindDataCount] = {};

StageItemFinds<Stg22KindData>& Stg22KindFinds() {
    static StageItemFinds<Stg22KindData> finds("korvaleStg22", "stage 22", kStg22KindNames, kStg22KindDataCount,
                                               Stg22KindOverride);
    return finds;
}
