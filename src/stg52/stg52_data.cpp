#include "src/stg52/stg52_data.h"

#include <iterator>

namespace {

// The items' names after the stage's prefix, in the order of Stg52Data.
constexpr const char* kStg52ItemNames[] = {
    "Sky",
    "SkyTexlist",
};
static_assert(std::size(kStg52ItemNames) == kStg52DataCount, "every item has its name");

}  // namespace

const void* Stg52DataOverride[kStg52DataCount] = {};

StageItemFinds<Stg52Data>& Stg52Finds() {
    static StageItemFinds<Stg52Data> finds("korvaleStg52", "stage 52", kStg52ItemNames, kStg52DataCount,
                                           Stg52DataOverride);
    return finds;
}
