// The creature list of the select menus: for each of the two garden buffers
// and each garden kind 1 to 3, at most eight eligible creatures in slot order.
// Kind 0: creatures (kinds 2 to 25) at home. Kind 1: creatures at home but
// not the third form of an adult group (kinds 7, 10, ..., 25). Kind 2: the
// same without the second forms (6, 9, ..., 24). Kind 3: eggs and creatures,
// at home or away. The list is the garden's creature list
// (al_population.h's AL_CreatureLists), built by its rules.
#pragma once
#include <cstdint>

struct PomuData;

constexpr int32_t kRacePomuListPlaces = 8;
void AL_BuildRacePomuList(int32_t kind);
// Place 0-7 of a buffer (0, 1) and garden kind (1-3); null when empty or
// outside the list.
PomuData* AL_RacePomuListEntry(int32_t buffer, int32_t gardenKind, int32_t place);
