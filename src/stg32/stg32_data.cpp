#include "src/stg32/stg32_data.h"

#include <cstddef>

const char* Stg32MeteorDataName(Stg32MeteorData data) {
    static const char* const kNames[] = {
        "korvaleStg32Meteor0",      "korvaleStg32Meteor1",     "korvaleStg32Meteor0List", "korvaleStg32Meteor1List",
        "korvaleStg32Fragment0",    "korvaleStg32Fragment1",   "korvaleStg32Debris1",     "korvaleStg32Debris2",
        "korvaleStg32DebrisList",   "korvaleStg32Streak",      "korvaleStg32StreakList",  "korvaleStg32FireBall",
        "korvaleStg32FireBallList", "korvaleStg32FireDebris1", "korvaleStg32FireDebris2", "korvaleStg32BigRock",
        "korvaleStg32BigCore",      "korvaleStg32BigPart",     "korvaleStg32BigList"};
    static_assert(sizeof kNames / sizeof kNames[0] == size_t(Stg32MeteorData::Count), "one name a record");
    const int i = int(data);
    return i >= 0 && i < int(Stg32MeteorData::Count) ? kNames[i] : nullptr;
}

const char* Stg32DataName(Stg32Data data) {
    static const char* const kNames[] = {"korvalePaths0032", "korvaleDeathZones0032"};
    static_assert(sizeof kNames / sizeof kNames[0] == size_t(Stg32Data::Count), "one name a record");
    const int i = int(data);
    return i >= 0 && i < int(Stg32Data::Count) ? kNames[i] : nullptr;
}
