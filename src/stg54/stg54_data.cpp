#include "src/stg54/stg54_data.h"

#include <iterator>

namespace {

// The items' names after the stage's prefix, in the order of Stg54Data.
constexpr const char* kStg54ItemNames[] = {
    "FlameModel", "FlameTexlist", "FlamePoints", "ShipTree", "ShipTexlist", "ShipMotion", "ShipLand", "ChimneyChain",
};
static_assert(std::size(kStg54ItemNames) == kStg54DataCount, "every item has its name");

}  // namespace

const void* Stg54DataOverride[kStg54DataCount] = {};

StageItemFinds<Stg54Data>& Stg54Finds() {
    static StageItemFinds<Stg54Data> finds("korvaleStg54", "stage 54", kStg54ItemNames, kStg54DataCount,
                                           Stg54DataOverride);
    return finds;
}
