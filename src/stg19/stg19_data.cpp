#include "src/stg19/stg19_data.h"

#include <iterator>

namespace {

// The items' names after the stage's prefix, in the order of Stg19Data.
constexpr const char* kStg19ItemNames[] = {
    "Sky",
    "Water",
};
static_assert(std::size(kStg19ItemNames) == kStg19DataCount, "every item has its name");

}  // namespace

const void* Stg19DataOverride[kStg19DataCount] = {};

StageItemFinds<Stg19Data>& Stg19Finds() {
    static StageItemFinds<Stg19Data> finds("korvaleStg19", "stage 19", kStg19ItemNames, kStg19DataCount,
                                           Stg19DataOverride);
    return finds;
}
