#include "src/stg32/stg32_objects_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg32", in the order of Stg32Item.
constexpr const char* kStg32ItemNames[] = {
    // The shutters and the small kinds.
    "BigShutter",
    // The tank, the containers and the breakables.
    "Tank",
};
static_assert(std::size(kStg32ItemNames) == kStg32ItemCount, "every item has its name");

}  // namespace

const void* Stg32ItemOverride[kStg32ItemCount] = {};

StageItemFinds<Stg32Item>& Stg32Finds() {
    static StageItemFinds<Stg32Item> finds("korvaleStg32", "stage 32", kStg32ItemNames, kStg32ItemCount,
                                           Stg32ItemOverride);
    return finds;
}
