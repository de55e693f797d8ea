// The garden's creatures between visits live only as slots of the current
// garden record; when a garden starts its eggs and creatures come to life at
// random drop points, at most eight to a garden (the creature carried in from
// another area may push one of them out to another garden). Also the creature
// counts and lists the shop and menus use, and the garden's sound banks: the
// mode's common and character banks, and one bank per area whose effect table
// goes to effect group 5.
#pragma once
#include <cstdint>

#include "src/pomu/pomu_data.h"

struct Task;
struct SeTable;

constexpr int32_t kGardenCreatureCapacity = 8;

// The carried creature (remembered by the area change, taken by the next area).
extern PomuData* AL_CarriedPomuData;
extern uint8_t AL_CarriedFacedPlayer;

// The eggs and creatures of the current garden (areas 1-3 only). Returns the
// tasks made.
int32_t AL_CreateGardenPopulation();
// Creatures whose drive word 1 (the sleep depth) was above 0 when the
// population made them: they start asleep, and are counted here.
extern int32_t AL_PopulationSleepers;
Task* AL_CreateCarriedCreature();
void AL_RememberCarriedCreature(Task* creature);
int32_t AL_CountGardenCreatures(int32_t garden);
int32_t AL_CountAllCreatures();
PomuData* AL_TakeFreeSlot();

// Six lists of at most eight slots: lists 0-2 gardens 1-3 of the first buffer,
// 3-5 those of the second.
struct AL_CreatureList {
    PomuData* slots[kGardenCreatureCapacity];
    int32_t count;
};
extern AL_CreatureList AL_CreatureLists[6];
void AL_BuildCreatureLists(int32_t mode);

// ---- Sounds ----
// The area's bank and its effect-table rows; areas 1, 9, 12 and any other the
// neutral garden's bank.
const char* AL_AreaSoundBankName(int32_t area);
const SeTable* AL_AreaSoundTable(int32_t area);
const char* AL_CharacterSoundBankName(int32_t character);
void AL_LoadGardenSoundBanks();
void AL_LoadAreaSoundBank();
