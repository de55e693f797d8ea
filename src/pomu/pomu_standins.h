// The garden services the mode calls that belong to later parts of the garden
// (the parameter schedule, memory links and the
// ground step). Until those are built each is a row of
// this one table: a call is counted and its arguments kept, and it does the
// least the mode relies on. A later part takes its rows out when it lands.
#pragma once
#include <cstddef>
#include <cstdint>

struct Task;

enum GardenStandIn : int32_t {
    kStandInParameterSchedule,  // the registry control's creature parameter step
    // The creature's later parts (memory links, ground step).
    kStandInMemoryLinks,
    kStandInGroundStep,
    // The body parts are not re-applied yet: only the colour.
    kStandInApplyPomuParts,
    kStandInCount,
};
struct GardenStandInRow {
    const char* name;
    int32_t calls;
    int32_t lastArgs[2];
};
extern GardenStandInRow GardenStandIns[kStandInCount];
// Counts a call of the row and keeps its arguments.
void CallGardenStandIn(GardenStandIn row, int32_t a = 0, int32_t b = 0);
void ResetGardenStandIns();  // every count and argument back to 0

// Re-applies a creature's body-part choices and colour to its model: until the
// body parts can be chosen, its colour mix (a row of the table).
void AL_ApplyPomuParts(Task* task);

// The garden save: the bytes of the first of the two garden buffers
// (al_garden_save.h; the current one is AL_GetCurrentGarden()).
constexpr size_t kGardenSaveSize = 51820;
constexpr size_t kGardenFlagWordOffset = 12;
constexpr size_t kPomuSlotOffset = 2660;
constexpr size_t kPomuSlotSize = 2048;
constexpr int kPomuSlotCount = 24;
constexpr size_t kPomuSlotKindOffset = 128;
constexpr size_t kPomuSlotGardenOffset = 129;
constexpr uint8_t kPomuKindLast = 25;
constexpr uint32_t kGardenFlagHeroOpen = 0x10;
constexpr uint32_t kGardenFlagDarkOpen = 0x40;
extern uint8_t GardenSaveData[kGardenSaveSize];
// The flag word at offset 12 (little-endian) tested against the mask.
bool AL_TestGardenFlag(uint32_t mask);

// Whether the confirm-load finished with a garden that may be saved
// (src/pomu/al_confirm.h).
extern uint8_t AL_GardenSaveAllowed;
