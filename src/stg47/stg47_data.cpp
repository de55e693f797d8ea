#include "src/stg47/stg47_data.h"

#include <iterator>

namespace {

// The items' names after the stage's prefix, in the order of Stg47Data.
constexpr const char* kStg47ItemNames[] = {
    "Backdrop",
};
static_assert(std::size(kStg47ItemNames) == kStg47DataCount, "every item has its name");

}  // namespace

const void* Stg47DataOverride[kStg47DataCount] = {};

StageItemFinds<Stg47Data>& Stg47Finds() {
    static StageItemFinds<Stg47Data> finds("korvaleStg47", "stage 47", kStg47ItemNames, kStg47DataCount,
                                           Stg47DataOverride);
    return finds;
}
