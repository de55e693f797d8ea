#include "src/stg24/stg24_lamps_data.h"

#include <iterator>

namespace {
constexpr const char* kStg24LampNames[] = {"OrangeLamp", "OrangeLampTexlist", "BlueLamp", "BlueLampTexlist"};
static_assert(std::size(kStg24LampNames) == kStg24LampDataCount, "every lamp item has its name");
}  // namespace

const void* Stg24LampDataOverride[kStg24LampDataCount] = {};

StageItemFinds<Stg24LampData>& Stg24LampFinds() {
    static StageItemFinds<Stg24LampData> finds("korvaleStg24", "stage 24's lamps", kStg24LampNames, kStg24LampDataCount,
                                               Stg24LampDataOverride);
    return finds;
}
