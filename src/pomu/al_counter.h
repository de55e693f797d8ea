// The ring counter: a framed seven-digit counter on the screen that shows the
// banked ring total and rolls its digits toward a new value, one step every
// three frames (the shop and the going-out machine make it). One task,
// "FTaskExec", with its state in one static record; at most one counter.
#pragma once
#include <cstdint>

#include "platform/layout.h"

struct Task;

constexpr int32_t kCounterPlaces = 7;
constexpr int32_t kCounterMaximum = 9999999;
constexpr int8_t kCounterBlank = -1;

// Digits are units first; -1 a blank leading place.
struct AL_CounterState {
    float x, y;  // top-left corner on the 640 x 480 screen
    int32_t started;
    int32_t target;
    int32_t shown;
    int8_t targetDigits[kCounterPlaces];
    int8_t upperDigits[kCounterPlaces];  // drawn in the upper band while rolling
    int8_t lowerDigits[kCounterPlaces];  // drawn in the lower band while rolling
    uint8_t phase;                       // 0 to 3
    int8_t phaseStep;                    // +1 or -1
};
KORVALE_ASSERT_LAYOUT32(sizeof(AL_CounterState) == 44, "the counter state is 44 bytes");

extern AL_CounterState AL_Counter;
// The counter's task, null when none.
extern Task* AL_CounterTask;

// Clears the state, makes the task (level 2, "FTaskExec") and keeps the
// position. Null when the task cannot be made.
Task* AL_CreateCounter(float x, float y);
// The counter frees itself at its next step; forgotten at once.
void AL_FreeCounter();
// Clamped to 0 to 9,999,999: the target, its digits, the ring total, and the
// counting sound (effect 0x8004 held 120 frames, its channels at full level).
void AL_SetCounterValue(int32_t value);
void FTaskExec(Task* task);
void AL_CounterDisplay(Task* task);
// Units first, places the value no longer reaches blank, 0 a single 0.
void AL_CounterSplitDigits(int32_t value, int8_t digits[kCounterPlaces]);
// From the top place down, blank places skipped.
int32_t AL_CounterJoinDigits(const int8_t digits[kCounterPlaces]);
// The banked ring total the counter shows and writes (the save data's, through
// the front end's hook; a counter of its own while the hook is empty).
uint32_t* AL_RingTotal();
// The counting sound's owner key and effect.
constexpr uint32_t kCounterSoundOwner = 0x616C7277u;
constexpr int32_t kCounterSoundEffect = 0x8004;
