#include "src/stg29/stg29_data.h"

#include <iterator>

namespace {

// The items' names after the stage's prefix, in the order of Stg29Data.
constexpr const char* kStg29ItemNames[] = {
    "Dome", "DomeTexlist", "BodyA", "BodyATexlist", "BodyB", "BodyBTexlist", "BackgroundTextureNames",
};
static_assert(std::size(kStg29ItemNames) == kStg29DataCount, "every item has its name");

}  // namespace

const void* Stg29DataOverride[kStg29DataCount] = {};

StageItemFinds<Stg29Data>& Stg29Finds() {
    static StageItemFinds<Stg29Data> finds("korvaleStg29", "stage 29", kStg29ItemNames, kStg29DataCount,
                                           Stg29DataOverride);
    return finds;
}
