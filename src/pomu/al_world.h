// The garden's world registry: every creature, egg, item, tree and toy holds
// one entry in the category of its kind. Creatures scan the categories to find
// things; an entry also carries a link between two things, a target to turn or
// walk to and a small message word between linked partners.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/layout.h"

struct Task;

struct ALW_Entry {
    uint16_t category;         // fixed when the registry is cleared
    uint16_t index;            // position in its category, fixed likewise
    uint16_t kind;             // set at registration
    uint16_t linkState;        // 0 none; bit 0x2 flagged
    void* data;                // the owner's saved record or other data
    int32_t linkId;            // -1 none
    uint8_t objectValues[36];  // the owner's and its user's (holding offsets at 40, 44, 48 of the entry)
    uint16_t message;
    int16_t word2;   // -1 after a reset
    uint16_t word3;  // 0 after a reset
    Task* task;      // null: a free entry
    ALW_Entry* partner;
    ALW_Entry* target;
};
KORVALE_ASSERT_LAYOUT32(sizeof(ALW_Entry) == 72, "ALW_Entry is 72 bytes");
KORVALE_ASSERT_LAYOUT32(offsetof(ALW_Entry, objectValues) == 16, "the object values start at byte 16");

constexpr int kAlwCategoryCount = 11;
constexpr int kAlwCategorySlots = 64;
enum AlwCategory : int32_t {
    kAlwPomu = 0,
    kAlwEgg = 1,
    kAlwAnimal = 2,
    kAlwFruit = 3,
    kAlwTreeStore = 4,
    kAlwPlot = 5,
    kAlwToy = 6,
    kAlwSeed = 7,
    kAlwSpare = 8,
    kAlwHat = 9,
    kAlwNone = 10,
};

// The registry's control task (made when an area starts) and the registry's
// operations. A task without an entry gets 0, null or -1.0 and changes nothing.
int32_t ALW_CreateControl();
void ALW_ClearAll();
int32_t ALW_Register(int32_t category, Task* task, int32_t kind, void* data);
int32_t ALW_Unregister(Task* task);
int32_t ALW_ClearLink(Task* task);
Task* ALW_GetTask(int32_t category, int32_t n);
ALW_Entry* ALW_GetEntry(int32_t category, int32_t n);
int32_t ALW_IsFlagged(Task* task);
int32_t ALW_SetTarget(Task* a, Task* b);
int32_t ALW_TurnToTarget(Task* task, int32_t step);
float ALW_TargetDistance(Task* task);
int32_t ALW_LinkOneWay(Task* a, Task* b);
int32_t ALW_LinkBoth(Task* a, Task* b);
int32_t ALW_IsLinkedElsewhere(Task* a, Task* b);
ALW_Entry* ALW_GetPartner(Task* task);
ALW_Entry* ALW_GetPartnerOfCategory(Task* task, int32_t category);
int32_t ALW_SendMessage(Task* task, int32_t value);
int32_t ALW_TakeMessage(Task* task);
// The task's registry entry (kept in its auxiliary work slot), null when none.
ALW_Entry* ALW_EntryOf(Task* task);
// Object values of an entry kept at fixed places: the camera distance the
// visibility test writes (entry byte 36) and the three holding offsets (entry
// bytes 40, 44 and 48).
constexpr size_t kAlwCameraDistanceAt = offsetof(ALW_Entry, objectValues) + 20;
constexpr size_t kAlwHoldOffsetsAt = offsetof(ALW_Entry, objectValues) + 24;
inline float* ALW_CameraDistance(ALW_Entry* e) {
    return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(e) + kAlwCameraDistanceAt);
}
inline float* ALW_HoldOffsets(ALW_Entry* e) {
    return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(e) + kAlwHoldOffsetsAt);
}
// Live entries of a category (0 outside 0-10).
int32_t ALW_Count(int32_t category);
// Capacity of a category (0 outside 0-10).
int32_t ALW_Capacity(int32_t category);
// The entry at a fixed index of a category (live or free); null outside the table.
ALW_Entry* ALW_EntryAt(int32_t category, int32_t index);

// ---- The control task ----
struct VxMatrix;
extern Task* ALW_ControlTask;  // null when none runs
void ALW_Control(Task* task);
void ALW_ControlDisplay(Task* task);
void ALW_ControlDestroy(Task* task);
// The control task's states (its ObjectWork action byte).
enum AlwControlState : uint8_t { kAlwStart = 0, kAlwChoose = 1, kAlwGarden = 2, kAlwOther = 3 };
// The view matrix of the last display and its inverse (the creature menus read
// the first).
extern VxMatrix ALW_ViewMatrix;
extern VxMatrix ALW_InverseViewMatrix;
// The frame-parity flag and the two per-frame counters it clears in turn (the
// first when the flag becomes 0, the second when it becomes 1).
extern uint8_t ALW_FrameParity;
extern int32_t ALW_FrameCounters[2];
// The creatures' parameter schedule's frame and entry counters, reset when the
// control task is made, and the garden flag the control's creation sets to 1.
extern int32_t ALW_ScheduleFrame;
extern int32_t ALW_ScheduleEntry;
extern uint8_t ALW_GardenRunning;
// Whether the garden has been stored since the pause menu opened.
extern uint8_t ALW_StoredForPause;
// The player action seen on the last garden frame (-1 none).
extern int32_t ALW_LastPlayerAction;
// Hats: the saved hat list's entries whose kind is not -1, and a dig's chance
// 0.2 / (n + 1)^2 with n the registered hats.
int32_t ALW_CountSavedHats();
float ALW_DigHatChance(int32_t registeredHats);
