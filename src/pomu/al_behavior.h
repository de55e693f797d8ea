// The creature's behaviour queue: the current behaviour, the ones queued after
// it, their frame limits and the running behaviour's own counters.
#pragma once
#include <cstdint>
#include "platform/layout.h"

struct Task;

// A behaviour runs once a frame and says what comes next.
using PomuBehaviorFn = int32_t (*)(Task*);
enum PomuBehaviorResult : int32_t {
    kBehaviorContinue = 0,  // run again next frame
    kBehaviorDone = 1,      // go on with the next queued one (or the default)
    kBehaviorDecide = 2,    // ask the decision maker
    kBehaviorGiveUp = 3,    // start the default behaviour
};

constexpr int kBehaviorSlots = 16;
// Creature flags the queue reads (PomuWork::flags).
constexpr uint32_t kPomuFlagBehaviorOn = 0x10;  // the queue runs; cleared while an activity holds the creature
constexpr uint32_t kPomuFlagScripted = 0x2000;  // scripted: no countdowns, no limits, no decisions
constexpr int32_t kBehaviorStartClock = 3600;
constexpr int32_t kEmotionSound = 4110;
constexpr int kBehaviorQueueMax = 15;

struct PomuBehavior {
    uint16_t status;  // bit 0 deep water, bit 2 under the surface this frame
    uint16_t mode;
    uint16_t subMode;
    int32_t timer;
    int32_t timer2;
    int32_t clock;  // 3,600 when a behaviour starts
    uint32_t intentionTimers[16];
    int32_t scratch;
    PomuBehaviorFn previous;
    int32_t count;  // queued behaviours counted from the current one
    int32_t index;  // slot of the current behaviour
    PomuBehaviorFn slots[kBehaviorSlots];
    int32_t limits[kBehaviorSlots];  // 0 or less: no limit
};
KORVALE_ASSERT_LAYOUT32(sizeof(PomuBehavior) == 228, "PomuBehavior is 228 bytes");

void AL_InitBehavior(Task* task);
// Every non-zero intention countdown goes down by one.
void AL_TickIntentionTimers(Task* task);
// The current behaviour (null when its slot is empty or there is no creature).
PomuBehaviorFn AL_CurrentBehavior(Task* task);
void AL_RunBehavior(Task* task);
void AL_SetBehavior(Task* task, PomuBehaviorFn behavior, int32_t limit);
void AL_AddBehavior(Task* task, PomuBehaviorFn behavior);
int32_t AL_NextBehavior(Task* task);
void AL_ResumePreviousBehavior(Task* task);
void AL_ResetBehaviorEffects(Task* task);
void AL_SetEmotion(Task* task, int32_t code, int32_t duration);
int32_t AL_BehaviorStand(Task* task);
int32_t AL_BehaviorWaitThenIdle(Task* task);
// The default behaviour.
int32_t AL_BehaviorIdle(Task* task);
