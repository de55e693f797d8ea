#include "src/stg49/stg49_data.h"

#include <iterator>

namespace {

// The items' names after the stage's prefix, in the order of Stg49Data.
constexpr const char* kStg49ItemNames[] = {
    "Sky",
};
static_assert(std::size(kStg49ItemNames) == kStg49DataCount, "every item has its name");

}  // namespace

const void* Stg49DataOverride[kStg49DataCount] = {};

StageItemFinds<Stg49Data>& Stg49Finds() {
    static StageItemFinds<Stg49Data> finds("korvaleStg49", "stage 49", kStg49ItemNames, kStg49DataCount,
                                           Stg49DataOverride);
    return finds;
}
