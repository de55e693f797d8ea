#include "src/pomu/al_race_pomu_list.h"

#include "src/pomu/al_population.h"

void AL_BuildRacePomuList(int32_t kind) { AL_BuildCreatureLists(kind); }

PomuData* AL_RacePomuListEntry(int32_t buffer, int32_t gardenKind, int32_t place) {
    if (buffer < 0 || buffer > 1 || gardenKind < 1 || gardenKind > 3 || place < 0 || place >= kRacePomuListPlaces)
        return nullptr;
    return AL_CreatureLists[buffer * 3 + gardenKind - 1].slots[place];
}
