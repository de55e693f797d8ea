#include "src/stg20/stg20_data.h"

#include <iterator>

namespace {

// The items' names after the stage's prefix, in the order of Stg20Data.
constexpr const char* kStg20ItemNames[] = {
    "Sky", "SkyTexlist", "Sea", "SeaOffset", "SeaTexlist", "BackgroundTextureNames",
};
static_assert(std::size(kStg20ItemNames) == kStg20DataCount, "every item has its name");

}  // namespace

const void* Stg20DataOverride[kStg20DataCount] = {};

StageItemFinds<Stg20Data>& Stg20Finds() {
    static StageItemFinds<Stg20Data> finds("korvaleStg20", "stage 20", kStg20ItemNames, kStg20DataCount,
                                           Stg20DataOverride);
    return finds;
}
