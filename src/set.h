// Object placement: the set files, the object lists and the live state of each
// placement. The placement manager itself is not here yet; what exists keeps the
// records, the slot table and the calls the stage session makes.
#pragma once
#include <cstdint>

#include "src/task.h"

// One placement in a set file: 32 bytes, big-endian on disk.
struct SetFileEntry {
    uint16_t index;  // object-list row in bits 0-14
    int16_t angX, angY, angZ;
    float posX, posY, posZ;
    float scaleX, scaleY, scaleZ;
};
static_assert(sizeof(SetFileEntry) == 32, "SetFileEntry is 32 bytes");

// One object kind of a stage's object list.
struct ObjectListRow {
    uint8_t workFlags;  // kTaskWork* flags for CreateTaskWithWorks
    uint8_t level;      // task level (2 in every list)
    uint16_t flags;
    float rangeSquared;
    TaskCallback load;  // the object task's first exec
    const char* name;
};

struct ObjectList {
    uint32_t count;
    ObjectListRow* rows;
};

// The live state of one placement.
struct SetObjectSlot {
    uint8_t spawnCount;
    uint8_t savedByte;
    uint16_t flags;  // kSetSlot* bits
    Task* task;      // valid while kSetSlotLoaded is set
    SetFileEntry* entry;
    float unloadRangeSquared;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ObjectListRow) == 16, "ObjectListRow is 16 bytes");
static_assert(sizeof(SetObjectSlot) == 16, "SetObjectSlot is 16 bytes");
#endif

constexpr uint16_t kSetSlotLoaded = 0x0001;   // the placement's task exists
constexpr uint16_t kSetSlotCleared = 0x0004;  // object state cleared at stage start
constexpr uint16_t kSetSlotKeepLoaded = 0x0008;
constexpr uint16_t kSetSlotProtected = 0x0010;  // kept by the stage-start reset
constexpr uint16_t kSetSlotKept = 0x0020;       // kept by the keeping restart
constexpr uint16_t kSetSlotActive = 0x8000;     // the placement may spawn

constexpr int kSetObjectSlotCount = 1535;
extern SetObjectSlot SetObjectSlots[kSetObjectSlotCount];
extern int16_t SetObjectSlotsInUse;

// Clears bit 2 and the spawn counter of every slot not flagged 0x10 (stage start).
void ResetSetObjectSlots();
// Every slot in use: a loaded placement's task is freed; flags become 0x8020
// when 0x20 was set, else 0x8000; counters cleared.
void RearmSetObjectsKeepLoaded();
// The same with flags 0x8000 for every slot.
void RearmSetObjects();
// Recomputes the stage's item totals from the slots (stage start).
void CountSetObjectTotals();
extern int32_t SetObjectRingTotal;

// Set data for the placement manager: `LoadSetFile` (base name or null for
// "set%04d" of the current stage, minimum entries) and the named form.
// Return the merged set data or null; nothing is read yet.
void* LoadSetFile(const char* baseName, int32_t minimumEntries);
void* LoadSetFileNamed(int32_t minimumEntries, int32_t unused, const char* onePlayerFile, const char* twoPlayerFile);
