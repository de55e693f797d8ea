#include "src/stg11/stg11_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg11", in the order of Stg11Data.
constexpr const char* kStg11ItemNames[] = {
    "VisibilityPicture",
};
static_assert(std::size(kStg11ItemNames) == kStg11DataCount, "every item has its name");

}  // namespace

const void* Stg11DataOverride[kStg11DataCount] = {};

StageItemFinds<Stg11Data>& Stg11Finds() {
    static StageItemFinds<Stg11Data> finds("korvaleStg11", "stage 11", kStg11ItemNames, kStg11DataCount,
                                           Stg11DataOverride);
    return finds;
}
