// The small parts that ride on the boss's body points: the weak point (six
// strikes end the fight), the blocker of the last roe attack, the two splash
// watchers, the tail-sound watcher and the updraft of the last roe attack.
// All are children of the boss task and end with it.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;

// ---- The weak point

// State 0 armed, 1 struck (immune until the boss leaves states 10 and 12).
Task* CreateBL1WeakPoint(Task* boss, const VxVector* point);
void BL1WeakPointExec(Task* task);
void DisplayBL1WeakPoint(Task* task);
// Armed again: attack level 1, defence level 0, hurt flag cleared, state 0.
void BL1RearmWeakPoint(Task* weakPoint);
constexpr float kBL1WeakPointRadius = 25.0f;

// ---- The blocker of the last roe attack (a cylinder at the boss's local
// (0, 147, 0))

Task* CreateBL1Blocker(Task* boss);
void BL1BlockerExec(Task* task);

// ---- The splash watchers: a splash and two sounds once per dip of the
// point's height (plus the offset) below 1.0; the latch clears above 4.0.

Task* CreateBL1SplashWatcher(Task* boss, const VxVector* point, float heightOffset);
void BL1SplashWatcherExec(Task* task);
constexpr float kBL1SplashLine = 1.0f;
constexpr float kBL1SplashRelease = 4.0f;

// ---- The tail-sound watcher

Task* CreateBL1TailWatcher(Task* boss, const VxVector* point, const VxVector* reference);
void BL1TailWatcherExec(Task* task);

// ---- The updraft: rises 2.0 a frame to 150.0 and lifts the player.

enum : uint8_t {
    kBL1UpdraftRising = 0,
    kBL1UpdraftHolding = 1,
    kBL1UpdraftEnding = 2,
    kBL1UpdraftTimedPush = 3,
    kBL1UpdraftIdle = 4,
};
constexpr float kBL1UpdraftTop = 150.0f;
constexpr float kBL1UpdraftRise = 2.0f;
extern Task* BL1UpdraftTask;
Task* CreateBL1Updraft(Task* boss);
void BL1UpdraftExec(Task* task);
// The updraft's level (0 without one).
float BL1UpdraftLevel();
// The roe manager's release: state 3 with a 20-frame timer.
void BL1UpdraftRelease();
// The roe rain's end: state 2.
void BL1UpdraftFinish();
// An egg riding the updraft: its height, rise speed and ride counter.
void BL1EggRideUpdraft(float* height, float* rise, int32_t* counter);
