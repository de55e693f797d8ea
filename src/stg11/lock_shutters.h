// Stage 11's numbered lock shutters ("SHELTV" up and down, "SHELTH"
// sideways; also placed in stage 58) and the stage-wide shutter manager.
//
// A lock shutter closes like a blast shutter when a player comes near; once
// closed it shows four locks that slide onto the door one after the other
// (on its frame counts 0, 6, 12 and 18) and opens for good (20 points) on the
// frame the fourth is struck, speaking its number (voice 1910 + n mod 5) the
// first time that number opens. Its number (n mod 5 + 1, n the X angle's low
// byte) is painted on the door.
//
// The manager, the level-3 task "ShutManTask", keeps the shutter flags in its
// second spare word: bit 0 the opening hint handled, bits 1-5 the numbers
// opened, bits 28/29 alarm zone B on/off, 30/31 zone A on/off (off wins). An
// up-and-down shutter with alarm role 1 ((X angle >> 12) mod 3) switches its
// zone on when it opens, role 2 off; ids n mod 5 >= 2 are zone B. Role 1
// also sets bit 0 of the stage background task's next-action byte
// (StageBgTask of src/stg11/stg11.h), role 2 clears it.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"

// Load functions of the object-list rows.
void ObjectShelTV(Task* task);  // "SHELTV"
void ObjectShelTH(Task* task);  // "SHELTH"

// The shutter's record (velocity-work slot), 8 bytes.
struct LockShutterWork {
    float doorOffset;  // 50 open, 25 half-closed, 0 closed
    float bounceSpeed;
};
KORVALE_ASSERT_LAYOUT32(sizeof(LockShutterWork) == 8, "LockShutterWork is 8 bytes");

// The action byte's states.
constexpr uint8_t kLockOpen = 0, kLockFirstStroke = 1, kLockSecondStroke = 2, kLockClosed = 3, kLockOpened = 4;
// The placement slot's flag of a shutter opened for good.
constexpr uint16_t kLockSlotOpened = 0x0004;
// The next-action byte: one bit per broken lock, and bit 7 once opened.
constexpr uint8_t kLocksAllBroken = 0x0F, kLockOpenedMark = 0x80;
constexpr int kLockCount = 4;
constexpr int32_t kLockSpawnEvery = 6;
constexpr float kLockSlideStart = 6.0f, kLockSlideStep = 1.2f;
constexpr int32_t kLockHintVoice = 1909, kLockNumberVoice = 1910;

// The shutter flags' bits.
constexpr int kShutterHintBit = 0;
constexpr int kAlarmBOnBit = 28, kAlarmBOffBit = 29, kAlarmAOnBit = 30, kAlarmAOffBit = 31;

// Creates "ShutManTask" (level 3, empty exec, with an ObjectWork) unless it
// exists; it clears ShutManTaskPointer when it ends.
void CreateShutManTask();
extern Task* ShutManTaskPointer;
// The flags word (0 without a manager).
uint32_t ShutterFlags();
// 1 when the bit is set, or when the manager cannot be made; else 0.
int32_t IsShutterFlagSet(int bit);
// Makes the manager if needed and sets the bit.
void SetShutterFlag(int bit);
// True while an alarm zone is on (A: 30 without 31; B: 28 without 29).
bool ShutterAlarmOn();

void LockShutterExecV(Task* task);
void LockShutterExecH(Task* task);
void LockShutterDisplay(Task* task);
void LockShutterDestructor(Task* task);
// The lock targets (children of the closed shutter, timer byte = index).
void LockTargetInit(Task* task);
void LockTargetExec(Task* task);
void LockTargetDisplay(Task* task);
void LockTargetDestructor(Task* task);
// The lock's slide offset (kept as a float in its aux-work slot).
float LockSlide(const Task* task);
