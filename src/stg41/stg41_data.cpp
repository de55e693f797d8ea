#include "src/stg41/stg41_data.h"

#include <iterator>

namespace {

// The items' names after the stage's prefix, in the order of Stg41Data.
constexpr const char* kStg41ItemNames[] = {
    "LightModel",
    "LightTexlist",
};
static_assert(std::size(kStg41ItemNames) == kStg41DataCount, "every item has its name");

}  // namespace

const void* Stg41DataOverride[kStg41DataCount] = {};

StageItemFinds<Stg41Data>& Stg41Finds() {
    static StageItemFinds<Stg41Data> finds("korvaleStg41", "stage 41", kStg41ItemNames, kStg41DataCount,
                                           Stg41DataOverride);
    return finds;
}
