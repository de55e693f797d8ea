#include "src/stg30/stg30_data.h"

namespace {
struct Stg30DataEntry {
    Stg30Data data;
    const char* name;
};
constexpr Stg30DataEntry kStg30Data[] = {
    {Stg30Data::BackdropA, "korvaleStg30BackdropA"},
    {Stg30Data::BackdropB, "korvaleStg30BackdropB"},
    {Stg30Data::PlanetC, "korvaleStg30PlanetC"},
    {Stg30Data::PlanetD, "korvaleStg30PlanetD"},
    {Stg30Data::BackdropListA, "korvaleStg30BackdropListA"},
    {Stg30Data::BackdropListB, "korvaleStg30BackdropListB"},
    {Stg30Data::PlanetListC, "korvaleStg30PlanetListC"},
    {Stg30Data::PlanetListD, "korvaleStg30PlanetListD"},
};
}  // namespace

const char* Stg30DataName(Stg30Data data) {
    for (const Stg30DataEntry& e : kStg30Data)
        if (e.data == data) return e.name;
    return nullptr;
}
