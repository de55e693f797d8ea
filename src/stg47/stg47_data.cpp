#include "src/stg47/stg47_data.h"

#include <iterator>

namespace {

// The items' names after the stage's prefix, in the order of Stg47Data.
constexpr const char* kStg47ItemNames[] = {
    "Backdrop",      "BackdropTexlist", "Model2",        "Model2Texlist", "Model2Keys",    "Model3",
    "Model3Texlist", "Model3Keys",      "WallLand",      "WallModel00",   "WallModel01",   "WallModel02",
    "WallModel10",   "WallModel11",     "WallModel12",   "WallTexlist00", "WallTexlist01", "WallTexlist02",
    "WallTexlist10", "WallTexlist11",   "WallTexlist12", "WallPieces0",   "WallPieces1",
};
static_assert(std::size(kStg47ItemNames) == kStg47DataCount, "every item has its name");

}  // namespace

const void* Stg47DataOverride[kStg47DataCount] = {};

StageItemFinds<Stg47Data>& Stg47Finds() {
    static StageItemFinds<Stg47Data> finds("korvaleStg47", "stage 47", kStg47ItemNames, kStg47DataCount,
                                           Stg47DataOverride);
    return finds;
}
