#include "src/stg13/stg13_data.h"

#include <cstdio>

namespace {
struct Stg13DataEntry {
    Stg13Data data;
    const char* name;
};
constexpr Stg13DataEntry kStg13Data[] = {
    {Stg13Data::TruckRoute, "korvaleStg13TruckRoute"},
    {Stg13Data::TruckModel, "korvaleStg13TruckModel"},
    {Stg13Data::TruckTexlist, "korvaleStg13TruckTexlist"},
    {Stg13Data::TruckLampsLit, "korvaleStg13TruckLampsLit"},
    {Stg13Data::TruckLampsUnlit, "korvaleStg13TruckLampsUnlit"},
    {Stg13Data::RoadObjTable, "korvaleStg13RoadObjTable"},
    {Stg13Data::SignsTable, "korvaleStg13SignsTable"},
    {Stg13Data::TruckLightPoints, "korvaleStg13TruckLightPoints"},
};
}  // namespace

const char* Stg13DataName(Stg13Data data) {
    for (const Stg13DataEntry& e : kStg13Data)
        if (e.data == data) return e.name;
    return nullptr;
}

namespace {
struct Stg13BoardDataEntry {
    Stg13BoardData data;
    const char* name;
};
constexpr Stg13BoardDataEntry kStg13BoardData[] = {
    {Stg13BoardData::LookDefault, "korvaleStg13BoardLook"},
    {Stg13BoardData::LookKind1, "korvaleStg13BoardLookKind1"},
    {Stg13BoardData::LookKind8, "korvaleStg13BoardLookKind8"},
    {Stg13BoardData::LookKind12, "korvaleStg13BoardLookKind12"},
    {Stg13BoardData::LookOther, "korvaleStg13BoardLookOther"},
};
}  // namespace

const char* Stg13BoardDataName(Stg13BoardData data) {
    for (const Stg13BoardDataEntry& e : kStg13BoardData)
        if (e.data == data) return e.name;
    return nullptr;
}

const char* Stg13ModuleDataName(Stg13ModuleData data, int32_t index) {
    static char name[48];
    switch (data) {
        case Stg13ModuleData::Sky: return "korvaleStg13Sky";
        case Stg13ModuleData::SceneryBase:
            std::snprintf(name, sizeof name, "korvaleStg13SceneryBase%d", static_cast<int>(index));
            return name;
        case Stg13ModuleData::SceneryFacing:
            std::snprintf(name, sizeof name, "korvaleStg13SceneryFacing%d", static_cast<int>(index));
            return name;
    }
    return nullptr;
}

namespace {
struct Stg13FixtureEntry {
    Stg13FixtureData data;
    const char* name;
};
constexpr Stg13FixtureEntry kStg13FixtureData[] = {
    {Stg13FixtureData::SarrowTable, "korvaleStg13ArrowSignTable"},
    {Stg13FixtureData::TrbackTable, "korvaleStg13BackdropTable"},
    {Stg13FixtureData::Pic13Model, "korvaleStg13PropModel"},
    {Stg13FixtureData::Pic13Texlist, "korvaleStg13PropTexlist"},
    {Stg13FixtureData::Pic14Model, "korvaleStg14PropModel"},
    {Stg13FixtureData::Pic14Texlist, "korvaleStg14PropTexlist"},
    {Stg13FixtureData::FanModel, "korvaleStg14FanModel"},
    {Stg13FixtureData::AirshipLarge, "korvaleStg14AirshipLarge"},
    {Stg13FixtureData::AirshipSmall, "korvaleStg14AirshipSmall"},
    {Stg13FixtureData::LampSignModel, "korvaleStg14LampSignModel"},
};
}  // namespace

const char* Stg13FixtureDataName(Stg13FixtureData data) {
    for (const Stg13FixtureEntry& e : kStg13FixtureData)
        if (e.data == data) return e.name;
    return nullptr;
}
