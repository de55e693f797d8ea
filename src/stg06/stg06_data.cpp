#include "src/stg06/stg06_data.h"

namespace {
struct Stg06DataEntry {
    Stg06Data data;
    const char* name;
};
constexpr Stg06DataEntry kStg06Data[] = {
    {Stg06Data::SkyFar, "korvaleStg06SkyFar"},
    {Stg06Data::SkyLayer1, "korvaleStg06SkyLayer1"},
    {Stg06Data::SkyLayer2, "korvaleStg06SkyLayer2"},
    {Stg06Data::SkyLayer3, "korvaleStg06SkyLayer3"},
    {Stg06Data::SkyFarTexlist, "korvaleStg06SkyFarTexlist"},
    {Stg06Data::SkyLayer1Texlist, "korvaleStg06SkyLayer1Texlist"},
    {Stg06Data::SkyLayer2Texlist, "korvaleStg06SkyLayer2Texlist"},
    {Stg06Data::SkyLayer3Texlist, "korvaleStg06SkyLayer3Texlist"},
    {Stg06Data::SkyLayer1Scroll, "korvaleStg06SkyLayer1Scroll"},
    {Stg06Data::SkyLayer2Scroll, "korvaleStg06SkyLayer2Scroll"},
};
}  // namespace

const char* Stg06DataName(Stg06Data data) {
    for (const Stg06DataEntry& e : kStg06Data)
        if (e.data == data) return e.name;
    return nullptr;
}
