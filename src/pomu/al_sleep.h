// Sleep and rest: the three intentions through which the decision maker lets
// a creature grow drowsy, fall asleep or sulk after a broken sleep, and their
// behaviours. Drive 308 is the sleepiness the periodic update raises and sleep
// lowers; drive 310 is the sleep depth, which rises while the creature lies
// asleep and falls again before it wakes. A sleep broken off leaves the depth
// high, and the creature sulks until it has drained. The two posture
// transitions many behaviours chain first (stand up, sit down) are the walking
// behaviours' (al_walk.h).
#pragma once
#include <cstdint>

#include "src/pomu/al_behavior.h"
#include "src/pomu/al_walk.h"  // AL_BehaviorStandUp, AL_BehaviorSettle

struct Task;
struct VxVector;

// The intention countdown the drowsy intention keeps.
constexpr int kSleepDrowsyCountdown = 15;

// The sleep style a sleeping creature keeps in its behaviour record's
// `scratch`: 0 not chosen yet, then one of the two lying poses.
constexpr int32_t kSleepStyleNone = 0;
constexpr int32_t kSleepStyleFirst = 1;
constexpr int32_t kSleepStyleSecond = 2;

// Decision rows 2 to 4: drowsiness (sleepiness 6,000 to 9,000, while the
// countdown is out; every evaluation re-arms the countdown), the sleep depth
// left by a broken sleep (above 500), and sleep (sleepiness above 8,000, not
// under water).
void AL_IntentDrowsy(Task* task, float* best);
void AL_IntentSleepDepth(Task* task, float* best);
void AL_IntentSleep(Task* task, float* best);

// Goes to sleep where it stands, or first walks to a tree it sees close by.
int32_t AL_BehaviorGoToSleep(Task* task);
// Lies down, snores, changes poses and wakes when the wake check says so.
int32_t AL_BehaviorSleep(Task* task);
// Nods off sitting (a seated creature that is very tired, or one petted while
// its sleep depth is high).
int32_t AL_BehaviorDoze(Task* task);
// Yawns or rubs its eyes once.
int32_t AL_BehaviorDrowsy(Task* task);
// Sulks while the sleep depth drains by 2 a frame.
int32_t AL_BehaviorSleepSulk(Task* task);

// 1 when sleepiness is below 1,000 and sleep depth below 2,000.
int32_t AL_SleepWakeCheck(Task* task);
// The drive changes of a sleeping creature, once per drive period, by the
// behaviour's `subMode`: 0 deepen, 1 drain sleepiness and tiredness, 2 lighten.
void AL_SleepDriveStep(Task* task);
// True for the two behaviours during which most reaction checks are skipped
// (AL_BehaviorSleep and AL_BehaviorDoze).
bool AL_IsSleepBehavior(PomuBehaviorFn behavior);

// A spot to watch the TV from: 10 to 13 in front of the set, within 40
// degrees of its facing. Writes `out` and returns 1 when the TV exists, else
// returns 0 and leaves `out` as it was.
int32_t AL_RandomPointByTv(VxVector* out);
