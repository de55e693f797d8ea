// The walker's lock bonus. When a walker releases its locks, the released
// marker list goes to a level-5 task "WalkerTimeSubtractingTask". It picks the
// launch order of the homing shots (nearest target first, on each launch
// pulse), counts the targets they destroy and, 61 frames after the last
// marker is gone, shows a technique score that grows with the number of
// locked targets and kills (at most 2,000) with a voice line. Being hit or
// destroyed while shots fly cancels it.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"

// The task's record (user-work slot).
struct WalkerLockBonus {
    Task* list;  // first marker of the released list
    int8_t player;
    uint8_t spare;
    int16_t bonus;      // bonus steps; the score shown is bonus x 100
    int16_t endFrames;  // frames since the list became empty
    int16_t spare2;
};
KORVALE_ASSERT_LAYOUT32(sizeof(WalkerLockBonus) == 12, "WalkerLockBonus is three words");

// Voices of the bonus (scientist's walker, fox pilot's walker).
constexpr int32_t kWalkerBonusVoiceHigh[2] = {0x676, 0x677};
constexpr int32_t kWalkerBonusVoiceMiddle[2] = {0x674, 0x675};
constexpr int32_t kWalkerBonusVoiceLow[2] = {0x672, 0x673};
constexpr int16_t kWalkerBonusWaitFrames = 61;

// The next value of the bonus series 0, 1, 2, 3, 4, 5, 6, 8, 10, 15, 20.
int16_t WalkerBonusStep(int16_t bonus);
// The starting bonus for a number of counted markers.
int16_t WalkerStartingBonus(int32_t counted);

// Creates the task for a released list; returns it, or null (the markers are
// then left to end on their own).
Task* WalkerStartLockBonus(int32_t player, Task* list);
void WalkerTimeSubtractingTask(Task* task);
void WalkerEndLockBonus(Task* task);
void SweepWalkerLockList(WalkerLockBonus* record);
void ClearWalkerLockList(WalkerLockBonus* record);
void WalkerPickNextLock(WalkerLockBonus* record);
