#include "src/stg31/stg31_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg31", in the order of Stg31Data.
constexpr const char* kStg31ItemNames[] = {
    // The module (backdrop objects, loop paths) and the platforms.
    "Backdrop0",
    // The scenery and the spikes.
    "Yasi",
};
static_assert(std::size(kStg31ItemNames) == kStg31DataCount, "every item has its name");

}  // namespace

const void* Stg31DataOverride[kStg31DataCount] = {};

StageItemFinds<Stg31Data>& Stg31Finds() {
    static StageItemFinds<Stg31Data> finds("korvaleStg31", "stage 31", kStg31ItemNames, kStg31DataCount,
                                           Stg31DataOverride);
    return finds;
}
