#include "src/stg45/stg45_data.h"

#include <iterator>

namespace {

// The items' names after the stage's prefix, in the order of Stg45Data.
constexpr const char* kStg45ItemNames[] = {
    "Backdrop",    "BackdropTexlist", "BackdropAnimation", "Sky",          "SkyTexlist",      "Far",
    "FarTexlist",  "PlatformLand",    "PlatformPartLand",  "PlatformMesh", "PlatformTexlist", "Glow",
    "GlowTexlist",
};
static_assert(std::size(kStg45ItemNames) == kStg45DataCount, "every item has its name");

}  // namespace

const void* Stg45DataOverride[kStg45DataCount] = {};

StageItemFinds<Stg45Data>& Stg45Finds() {
    static StageItemFinds<Stg45Data> finds("korvaleStg45", "stage 45", kStg45ItemNames, kStg45DataCount,
                                           Stg45DataOverride);
    return finds;
}
