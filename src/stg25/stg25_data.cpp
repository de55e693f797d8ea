#include "src/stg25/stg25_data.h"

#include <cstddef>
#include <cstdio>

// Stage 25's drawing side; stage 59's copies take the prefix "korvaleStg59".
const char* Stg25DrawDataName(Stg25DrawData data, bool stage59) {
    static constexpr const char* kNames[] = {
        "Hall1",         "Hall2",          "Hall3",        "HallTexlist",  "MachineTree",
        "MachineMotion", "MachineTexlist", "Rotor",        "SparkFrames",  "Pit",
        "Gate",          "FarHall",        "East1",        "East2",        "EastTexlist1",
        "EastTexlist2",  "Pool1",          "Pool2",        "Pool3",        "Tile1",
        "Tile2",         "Tile3",          "TileTexlist1", "TileTexlist2", "TileTexlist3",
    };
    static_assert(sizeof kNames / sizeof kNames[0] == size_t(Stg25DrawData::Count), "one name a record");
    const int i = int(data);
    if (i < 0 || i >= int(Stg25DrawData::Count)) return nullptr;
    static char name[48];
    std::snprintf(name, sizeof name, "%s%s", stage59 ? "korvaleStg59" : "korvaleStg25", kNames[i]);
    return name;
}
