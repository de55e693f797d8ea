#include "src/stg46/stg46_data.h"

#include <iterator>

namespace {

// The items' names after the stage's prefix, in the order of Stg46Data.
constexpr const char* kStg46ItemNames[] = {
    "SurfaceA",
    "SurfaceB",
    "SurfaceC",
    "SurfaceD",
    "SurfaceE",
    "SurfaceTexlist",
    "Fall1",
    "Fall2",
    "Fall3",
    "FallTexlist",
    "FallTree",
    "FallKeys",
    "Spray",
    "Foam",
    "FoamMotion",
    "FoamShape",
    "FallPartsTexlist",
    "Scenery",
    "SceneryTexlist",
    "Light",
    "LightTexlist",
    "ButterflyBlue0",
    "ButterflyBlue1",
    "ButterflyBlue2",
    "ButterflyWhite0",
    "ButterflyWhite1",
    "ButterflyWhite2",
    "ButterflyYellow0",
    "ButterflyYellow1",
    "ButterflyYellow2",
    "ButterflyTexlistBlue",
    "ButterflyTexlistWhite",
    "ButterflyTexlistYellow",
};
static_assert(std::size(kStg46ItemNames) == kStg46DataCount, "every item has its name");

}  // namespace

const void* Stg46DataOverride[kStg46DataCount] = {};

StageItemFinds<Stg46Data>& Stg46Finds() {
    static StageItemFinds<Stg46Data> finds("korvaleStg46", "stage 46", kStg46ItemNames, kStg46DataCount,
                                           Stg46DataOverride);
    return finds;
}
