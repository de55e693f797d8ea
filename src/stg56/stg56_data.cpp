#include "src/stg56/stg56_data.h"

#include <iterator>

namespace {

// The items' names after the stage's prefix, in the order of Stg56Data.
constexpr const char* kStg56ItemNames[] = {
    "Sky", "SkyTexlist", "SkyLayerA", "SkyLayerATexlist", "SkyLayerB", "SkyLayerBTexlist",
};
static_assert(std::size(kStg56ItemNames) == kStg56DataCount, "every item has its name");

}  // namespace

const void* Stg56DataOverride[kStg56DataCount] = {};

StageItemFinds<Stg56Data>& Stg56Finds() {
    static StageItemFinds<Stg56Data> finds("korvaleStg56", "stage 56", kStg56ItemNames, kStg56DataCount,
                                           Stg56DataOverride);
    return finds;
}
