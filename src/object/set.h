// Object placement: the set files, the object lists and the placement manager.
//
// A stage reads its placements from a pair of set files ("_s" and "_u"),
// hands them with its object list to `CreateSetObject`, and the manager task
// "SetObject" (task level 0, so its pass runs first in each logic step) creates
// an object's task only when a viewer (player 1, player 2, or the camera when
// there is no player 1) comes within the object's range. Objects left behind
// free themselves through `CheckRangeOut`; their slot keeps the bits and the
// byte they need to come back as they were left.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"

// One placement in a set file: 32 bytes, big-endian on disk, host order once
// `CreateSetObject` has converted the merged data.
struct SetFileEntry {
    uint16_t index;  // object-list row in bits 0-14; bit 15 is ignored
    int16_t angX, angY, angZ;
    float posX, posY, posZ;
    float scaleX, scaleY, scaleZ;
};
static_assert(sizeof(SetFileEntry) == 32, "SetFileEntry is 32 bytes");

// The 32-byte header of a set file and of the merged set data: the entry count
// (big-endian on disk, host order in the merged data), then 28 unread bytes.
constexpr uint32_t kSetFileHeaderSize = 32;
constexpr uint32_t kSetFileEntrySize = 32;

// One object kind of a stage's object list.
struct ObjectListRow {
    uint8_t workFlags;  // kTaskWork* flags for CreateTaskWithWorks
    uint8_t level;      // task level (2 in every list)
    uint16_t flags;     // kSetRow* bits
    float rangeSquared;
    TaskCallback load;  // the object task's first exec
    const char* name;
};

struct ObjectList {
    uint32_t count;
    ObjectListRow* rows;
};

constexpr uint16_t kSetRowOwnRange = 0x0001;     // use rangeSquared instead of the default
constexpr uint16_t kSetRowAlwaysSpawn = 0x0002;  // spawn regardless of distance
constexpr uint16_t kSetRowFirstPass = 0x0004;    // spawn regardless of distance on the first pass
constexpr uint16_t kSetRowRingMask = 0x0070;     // ring category for CountStageRings
constexpr int kSetRowRingShift = 4;
constexpr uint16_t kSetRowHuntPiece = 0x0080;  // read only by the treasure-hunt pieces

// Ring categories (row flags bits 4-6).
constexpr uint16_t kRingCategoryOne = 1;   // one ring
constexpr uint16_t kRingCategoryLine = 2;  // a ring line or circle: scale Z rings, 1..8
constexpr uint16_t kRingCategoryBox = 3;   // an item box: scale X 1, 3, 4 give 5, 10, 20

// The live state of one placement.
struct SetObjectSlot {
    uint8_t spawnCount;  // wraps at 256; reset only by CreateSetObject
    uint8_t savedByte;   // state an object keeps across unload and respawn
    uint16_t flags;      // kSetSlot* bits
    Task* task;          // valid while kSetSlotLoaded is set
    SetFileEntry* entry;
    float unloadRangeSquared;  // spawn range squared + 100, written at each spawn
};

KORVALE_ASSERT_LAYOUT32(sizeof(ObjectListRow) == 16, "ObjectListRow is 16 bytes");
KORVALE_ASSERT_LAYOUT32(sizeof(SetObjectSlot) == 16, "SetObjectSlot is 16 bytes");

constexpr uint16_t kSetSlotLoaded = 0x0001;      // the placement's task exists
constexpr uint16_t kSetSlotCleared = 0x0004;     // object state cleared at stage start
constexpr uint16_t kSetSlotKeepLoaded = 0x0008;  // never unloaded by CheckRangeOut
constexpr uint16_t kSetSlotProtected = 0x0010;   // kept by the stage-start reset
constexpr uint16_t kSetSlotKept = 0x0020;        // kept by the keeping restart
constexpr uint16_t kSetSlotState = 0x0040;       // object state
constexpr uint16_t kSetSlotActive = 0x8000;      // the placement may spawn

constexpr float kSetSpawnRangeSquared = 160000.0f;   // 400 squared
constexpr float kSetUnloadRangeSquared = 168100.0f;  // 410 squared

constexpr int kSetObjectSlotCount = 1535;
extern SetObjectSlot SetObjectSlots[kSetObjectSlotCount];
extern int16_t SetObjectSlotsInUse;

// Manager state: the current list and merged data, the "SetObject" task, and
// the first-pass flag (0 after set-up or a reset, 1 once a spawn pass has run).
extern ObjectList* SetObjectList;
extern void* SetObjectData;
extern Task* SetObjectTask;
extern uint8_t SetObjectFirstPassDone;

// The whole-file reads of set files go through this much of the file scratch
// area: a larger file is refused like a missing one.
constexpr uint32_t kSetFileReadCapacity = 1024 * 1024;

// Chooses the pair of names ("set%04d" of the current stage for a null base;
// "_2p_" variants in two-player play, "_hd_" in the fifth mission, each falling
// back to the plain name by itself) and reads them with ReadSetFilePair.
void* LoadSetFile(const char* baseName, int32_t minimumEntries);
// Reads and merges the two files: one zeroed tagged block holding the "_s"
// header and entries followed by the "_u" entries, the header's count (host
// order) their sum. Each file's count is bounded by what the file holds,
// (size - 32) / 32. The block holds at least 32 x minimumEntries bytes. Null
// when either file is missing, shorter than its header, or too large.
void* ReadSetFilePair(int32_t minimumEntries, const char* sName, const char* uName);
// Frees merged set data (null is ignored). The stage calls it after FreeSetObject.
void FreeSetData(void* data);

// Sets up the manager with the list and the merged data (null: no placements):
// converts the entries to host order, gives every entry with a valid row index
// a slot (up to 1,535), counts the rings. 1, or 0 when the task cannot be made.
// An entry whose index is not below the list's row count gets no slot and is
// not counted (said once in the log).
int32_t CreateSetObject(ObjectList* list, void* data);
// Frees the manager task; its destructor forgets the list and the data and
// clears every slot. Returns 1.
int32_t FreeSetObject();
void SetObject(Task* task);         // the spawn pass
void ReleaseSetObject(Task* task);  // the manager's destructor

// 1 when the object has been told to unload (its exec is now FreeTask), 0 when
// it stays: a viewer (camera, except in a demo; player 1; player 2) within the
// range keeps it. A slot with kSetSlotKeepLoaded, or a range of 0, never unloads.
int32_t CheckRangeOut(Task* task, float rangeSquared);
// CheckRangeOut with the slot's unload range, or 168,100 without a slot.
int32_t CheckRangeOutDefault(Task* task);
// The object is gone for good until a reset.
void DestroySetObject(Task* task);
uint8_t GetSetObjectSavedByte(const Task* task);

// The slot resets of the stage start and of the two in-place restarts. The two
// restarts free a task still held by a slot first, so a placement never runs
// twice.
void ResetSetObjectSlotsAtStart();
void ResetSetObjectSlotsKeep();
void ResetSetObjectSlotsAll();

// The stage's ring total: the carried-over total plus what every valid entry's
// row category adds; stored in StageRingTotal and the HUD's copy.
void CountStageRings();
