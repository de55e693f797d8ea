#include "src/stg42/stg42_data.h"

#include <iterator>

namespace {

// The items' names after the stage's prefix, in the order of Stg42Data.
constexpr const char* kStg42ItemNames[] = {
    "Strip",        "StripList",     "Dome",      "DomeList", "Horizon",       "HorizonList",  "Body1",
    "Body1List",    "Body2",         "Body2List", "Platform", "PlatformModel", "PlatformList", "Fireball",
    "FireballList", "FireballShape", "Debris1",   "Debris2",  "DebrisList",
};
static_assert(std::size(kStg42ItemNames) == kStg42DataCount, "every item has its name");

}  // namespace

const void* Stg42DataOverride[kStg42DataCount] = {};

StageItemFinds<Stg42Data>& Stg42Finds() {
    static StageItemFinds<Stg42Data> finds("korvaleStg42", "stage 42", kStg42ItemNames, kStg42DataCount,
                                           Stg42DataOverride);
    return finds;
}
