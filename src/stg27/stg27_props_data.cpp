#include "src/stg27/stg27_props_data.h"

#include <iterator>

namespace {

// The items' names after "korvaleStg27", in the order of Stg27PropData.
constexpr const char* kStg27PropItemNames[] = {
    "DrumModel",     "DrumTexlist",  "RedLampTexlist", "RedLampABody",
    "RedLampAGlass", "RedLampBBody", "RedLampBGlass",  "SparkTexlist",
};
static_assert(std::size(kStg27PropItemNames) == kStg27PropDataCount, "every item has its name");

}  // namespace

const void* Stg27PropDataOverride[kStg27PropDataCount] = {};

StageItemFinds<Stg27PropData>& Stg27PropFinds() {
    static StageItemFinds<Stg27PropData> finds("korvaleStg27", "stage 27's props", kStg27PropItemNames,
                                               kStg27PropDataCount, Stg27PropDataOverride);
    return finds;
}
