#include "src/stg13/stg17_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg17", in the order of Stg17Data.
constexpr const char* kStg17ItemNames[] = {
    "Sky",
    "SkyTexlist",
    "VisibilityPicture",
};
static_assert(std::size(kStg17ItemNames) == kStg17DataCount, "every item has its name");

}  // namespace

const void* Stg17DataOverride[kStg17DataCount] = {};

StageItemFinds<Stg17Data>& Stg17Finds() {
    static StageItemFinds<Stg17Data> finds("korvaleStg17", "stage 17", kStg17ItemNames, kStg17DataCount,
                                           Stg17DataOverride);
    return finds;
}
