// The time switch "CC SWITCH": a glowing ball on an elastic stick. Shoving the
// ball far enough, or hitting it with an attack, starts a countdown of the
// placement's length; while it runs the world byte `WorldFreeze` is 2, so the
// stage's objects, effects and backgrounds stand still while the players move
// on. One countdown task ("CountDownTimerManagerTaskExec") serves every
// switch: it ticks audibly (and the ball flashes), faster toward the end, and
// plays the end sound at 0.
//
// Placement: position; angles x, y, z the switch's orientation (its own
// collision is registered only when x and z are both 0); scale z the
// countdown length in frames (truncated, checked where read).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

// The switch's record, in the task's user-work slot.
struct TimeSwitchWork {
    int32_t stickAngleA;  // the stick's two angles (VectorToAnglesZY's a and b)
    int32_t stickAngleB;
    VxVector offset;    // ball offset q from the stick's top, in the switch's frame
    VxVector velocity;  // ball velocity v
    uint32_t spare[3];
};
static_assert(sizeof(TimeSwitchWork) == 44, "TimeSwitchWork is 44 bytes");

// The countdown's state, shared by every switch.
struct CountDownState {
    int32_t remaining;   // frames left, 0 = not running
    int32_t previous;    // remaining after the last manager step
    int32_t tickDelay;   // frames until the next tick half
    int32_t toggle;      // 0 or 1
    int32_t tickEnable;  // 0 while a ball is held out, 1 once settled or hit
    uint8_t flash;       // 255 on a tick, decaying
    Task* manager;
};
extern CountDownState CountDown;

constexpr float kTimeSwitchStickTop = 8.34f;
constexpr float kTimeSwitchReachSquared = 160000.0f;  // player 0 within 400
constexpr int32_t kTimeSwitchSettleFrames = 10;
constexpr int32_t kTimeSwitchTickEffect = 0x800e;
constexpr int32_t kTimeSwitchEndEffect = 0x1002;
// Countdown lengths beyond this (about 15 minutes) are taken as this.
constexpr int32_t kTimeSwitchMaxLength = 54000;
constexpr uint32_t kTimeSwitchBallDim = 0xff30304fu;
constexpr uint32_t kTimeSwitchBallLit = 0xffeeeeddu;

void ObjectTimeSwitchRun(Task* task);
void TimeSwitchBallPhysics(Task* task);
void ObjectTimeSwitchDisplay(Task* task);
void ObjectTimeSwitchDisplay3(Task* task);
void ObjectTimeSwitchDestroy(Task* task);
void TimeSwitchBallTarget(Task* task);
void TimeSwitchBallTargetExec(Task* task);
void StartCountDownTimerManager();
void CountDownTimerManagerTaskExec(Task* task);

TimeSwitchWork* TimeSwitchWorkOf(Task* task);
// The countdown length of a placement's scale z: truncated, negative or
// non-finite values give 0 (never starts), long ones are capped.
int32_t TimeSwitchLength(float scaleZ);
// The tick delay for a remaining count and toggle.
int32_t CountDownTickDelay(int32_t remaining, int32_t toggle);
// The ball's colour for a flash brightness: 0xff30304f toward 0xffeeeedd.
uint32_t TimeSwitchBallColour(uint8_t flash);

// The switch's stage data (VxObject nodes), looked up by these names; the
// halo's shape motion (a VxShapeMotion over the halo's vertices) too.
enum class TimeSwitchData { Base, Stick, Ball, RingA, RingB, Halo, HaloShape };
const char* TimeSwitchDataName(TimeSwitchData data);
