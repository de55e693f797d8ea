// The garden's saved record `GardenSaveData` (51,820 bytes, little-endian; the
// offsets are the stored format): header flags and the birth counter, the 21
// tree plots, the four item lists, the race block, the shop and delivery state,
// 24 creature slots and the eight-byte trailer that holds the checksum.
//
// Two buffers hold a record each; the selector picks the current one (1: the
// second buffer, any other value: the first). The first buffer's bytes are the
// ones older garden code reaches as `GardenSaveData` (pomu_standins.h), so that
// name, as a variable, hides the record type in files that see both: this code
// spells the type `struct GardenSaveData` (or `GardenRecord`).
//
// Items and trees of the live area keep a pointer to their saved entry (the
// registry entry's data); the store writes the live state back into the entries
// and seals the buffer; the restore re-creates what lies in the current garden.
// Every load is followed by one validation pass (`AL_ValidateGardenData`) before
// anything indexes a table with a saved value.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_standins.h"

struct Task;

struct GardenTreeRecord {
    uint8_t kind;        // 0 none, 1-7 grown from a seed, 8 the garden's own tree
    uint8_t growth;      // growth state 0-5
    uint8_t stateValue;  // a value of that state
    uint8_t treeValue;
    uint8_t fruit[3];       // growth of the three fruit (grown above 44)
    uint8_t angleAndValue;  // angle in the high nibble, a small value in the low one
};
static_assert(sizeof(GardenTreeRecord) == 8, "a tree record is 8 bytes");

struct GardenItemEntry {
    int16_t kind;        // -1 empty
    int16_t garden;      // 1-3; -1 in an empty entry
    int16_t fruitState;  // fruit only: the object's remaining-state word (0: not re-created)
    int16_t storeCount;  // fruit only: stores while lying free (at 9 the entry is emptied)
    float x, y, z;
};
static_assert(sizeof(GardenItemEntry) == 20, "an item entry is 20 bytes");
static_assert(offsetof(GardenItemEntry, x) == 8);

constexpr int kGardenRaceCourses = 13;
struct GardenRaceBlock {
    uint8_t opened;                     // 1 in a new garden
    uint8_t head[4];                    // 0
    uint8_t five;                       // 1 in a new garden
    int8_t levelA[kGardenRaceCourses];  // -1 in a new garden
    int8_t levelB[kGardenRaceCourses];  // 0 in a new garden
    uint8_t records[10][56];
};
static_assert(sizeof(GardenRaceBlock) == 592, "the race block is 592 bytes");
static_assert(offsetof(GardenRaceBlock, levelA) == 6 && offsetof(GardenRaceBlock, levelB) == 19);
static_assert(offsetof(GardenRaceBlock, records) == 32);

struct GardenPendingItem {
    uint8_t category;  // 1 egg, 3 fruit, 7 seed, others other items
    uint8_t kind;
};
static_assert(sizeof(GardenPendingItem) == 2, "a pending delivery is 2 bytes");

struct PomuSlot {
    PomuData data;
    uint8_t rest[2048 - sizeof(PomuData)];
};
static_assert(sizeof(PomuSlot) == 2048, "a creature slot is 2,048 bytes");

constexpr int kGardenTreeCount = 21;  // 7 per garden
constexpr int kGardenTreesPerGarden = 7;
constexpr int kGardenFruitEntries = 40;
constexpr int kGardenSeedEntries = 12;
constexpr int kGardenHatEntries = 24;
constexpr int kGardenAnimalEntries = 10;
constexpr int kPendingItemCount = 5;
constexpr size_t kGardenTrailerOffset = 51812;

struct GardenSaveData {
    uint32_t zero0;
    uint32_t ownerMark[2];
    uint32_t flags;     // 0x02, 0x04 neutral garden; 0x10 hero open; 0x40 dark open
    uint32_t raceBits;  // bit n set by the race; the toys owned
    uint8_t pad20[8];
    uint32_t births;
    GardenTreeRecord trees[kGardenTreeCount];
    GardenItemEntry fruit[kGardenFruitEntries];
    GardenItemEntry seeds[kGardenSeedEntries];
    GardenItemEntry hats[kGardenHatEntries];
    GardenItemEntry animals[kGardenAnimalEntries];  // small animals 0-20, drives 21-24
    GardenRaceBlock race;
    uint8_t pad2512[32];
    uint8_t shopKinder[28];  // 2544: kept for the kindergarten and shop
    uint32_t shopValueA;     // 2572
    uint32_t shopValueB;     // 2576
    uint32_t pendingCount;   // 2580: 0-5
    uint8_t shopData[64];    // 2584
    GardenPendingItem pending[kPendingItemCount];
    uint8_t pad2658[2];
    PomuSlot slots[kPomuSlotCount];
    uint8_t trailer[8];
};
using GardenRecord = struct GardenSaveData;
static_assert(sizeof(GardenRecord) == kGardenSaveSize, "the garden record is 51,820 bytes");
static_assert(offsetof(GardenRecord, ownerMark) == 4 && offsetof(GardenRecord, flags) == 12);
static_assert(offsetof(GardenRecord, raceBits) == 16 && offsetof(GardenRecord, births) == 28);
static_assert(offsetof(GardenRecord, trees) == 32 && offsetof(GardenRecord, fruit) == 200);
static_assert(offsetof(GardenRecord, seeds) == 1000 && offsetof(GardenRecord, hats) == 1240);
static_assert(offsetof(GardenRecord, animals) == 1720 && offsetof(GardenRecord, race) == 1920);
static_assert(offsetof(GardenRecord, shopKinder) == 2544 && offsetof(GardenRecord, shopValueA) == 2572);
static_assert(offsetof(GardenRecord, pendingCount) == 2580 && offsetof(GardenRecord, shopData) == 2584);
static_assert(offsetof(GardenRecord, pending) == 2648 && offsetof(GardenRecord, slots) == kPomuSlotOffset);
static_assert(offsetof(GardenRecord, trailer) == kGardenTrailerOffset);

// ---- Buffers ----
extern int32_t AL_GardenSelector;  // 1: the second buffer is current
GardenRecord* AL_GetCurrentGarden();
GardenRecord* AL_GetOtherGarden();
GardenRecord* AL_GardenBuffer(int32_t n);  // 0 or 1; null otherwise
uint8_t* AL_GetGardenInfo();               // offset 4 of the current buffer
int32_t AL_TestGardenRaceBit(int32_t bit);

// ---- Trailer (the seal and its check are al_card's AL_WriteGardenCrc and
// AL_CheckGardenCrc, on a record's bytes) ----
void AL_SealGarden(GardenRecord* garden);
int32_t AL_CheckGarden(GardenRecord* garden);

// ---- Validation ----
// Resets every saved value that would index a table out of range: slots of a
// kind above 25 or (used) with a garden other than 1-3 are emptied; eye above
// 13, mouth above 12, jewel or texture above 15, body colour above 27, special
// model above 20 become 0; item entries of an unknown kind or a garden other
// than 1-3 are emptied; trees of a kind above 8 or a growth above 5 are zeroed;
// the pending count is at most 5; part slots outside 0-20 become 0xFF;
// pending deliveries (below the count) of an unknown category or kind are
// emptied. Returns the number of values changed.
int32_t AL_ValidateGardenData(GardenRecord* garden);

// ---- Item lists ----
// The list of a registry category (2, 3, 7, 9), its capacity and entries;
// null / 0 for any other category.
GardenItemEntry* AL_ItemList(GardenRecord* garden, int32_t category);
int32_t AL_ItemListEntries(int32_t category);   // entries of the list (10, 40, 12, 24)
int32_t AL_ItemListCapacity(int32_t category);  // 40 for 3, 12 for 7, 24 for 9, else 0
GardenItemEntry* AL_GetFreeItemEntry(int32_t category);
void AL_ClearItemEntry(GardenItemEntry* entry);
void AL_ClearItemList(int32_t category);
int32_t AL_CountSavedItems(int32_t category);

// ---- New garden ----
void AL_InitTreeRecords();
void AL_NewGarden();
void AL_CreateFirstEggs();

// ---- Drop points and plots ----
constexpr int kGardenDropPoints = 16;  // the store uses 0-14, the population 0-15
// Point n (0-15) of garden g (1-3); false outside.
bool AL_GardenDropPoint(int32_t garden, int32_t n, float out[3]);
bool AL_GardenTreePlot(int32_t garden, int32_t n, float out[3]);
// A drop point of the store: trunc(rand() / 32768 x 14.9999).
int32_t AL_DrawStoreDropPoint();

// ---- Store and restore ----
void AL_StoreTrees();
void AL_StoreCategoryItems(int32_t category);
void AL_SaveGardenState();
void AL_RestoreGardenState();
void AL_StoreGardenData();
void AL_RestoreGardenObjects();
void AL_RestoreCategoryItems(int32_t category);

// The stand-in items (their own parts replace the insides): a plain task
// "AL_ItemStandIn" with an ObjectWork at the position, registered in the
// category with the entry as its data, so a store after a restore writes back
// exactly what the restore read. The task's ObjectWork kind holds the item
// kind. Returns the task or null.
Task* AL_CreateItemStandIn(int32_t category, int32_t kind, const float position[3], int32_t angleY,
                           GardenItemEntry* entry);

// ---- The carried item ----
// What AL_ChangeArea remembered (category 2, 3, 7 or 9 and the entry; -1 and
// null when none) and the task made in player 0's hands.
extern int32_t AL_CarriedItemCategory;
extern GardenItemEntry* AL_CarriedItemEntry;
extern Task* AL_CarriedItemTask;
// Remembers the item the player holds (its category and entry), or none.
void AL_RememberCarriedItem(int32_t category, GardenItemEntry* entry);
Task* AL_RecreateCarriedItem();
void AL_DropCarriedItem();

// ---- Race block ----
// On the live race record (stg_race/race_record.h): the levels at bytes 6-31
// and the timer (minutes, seconds, frames) at 592.
int32_t AL_RaceCourseCap(int32_t course);
void AL_LoadRaceData();
void AL_RaiseRaceLevelA(int32_t course, int32_t value);
void AL_RaiseRaceLevelB(int32_t course, int32_t value);
void AL_GetRaceRecord(int32_t n, uint8_t* destination);
void AL_RaceTimerTick();

// ---- Live garden state (the shop values and deliveries) ----
struct AL_LiveGardenState {
    uint32_t shopValueA;
    uint32_t shopValueB;
    uint32_t pendingCount;
    uint8_t shopData[64];
    GardenPendingItem pending[kPendingItemCount];
};
extern AL_LiveGardenState AL_GardenState;

// ---- A garden record of the data folder by name ----
// NAME: a plain file name (letters, digits, '_', '-', '.';
// no "..") read from the data folder; it must hold exactly 51,820 bytes and
// pass its checksum. On success the current buffer holds it, validated, and 1
// is returned; otherwise the buffer is left as it was and 0 is returned.
bool AL_GardenDataNameAllowed(const char* name);
int32_t AL_LoadGardenDataFromTree(const char* name);
