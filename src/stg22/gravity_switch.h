// Stage 22's gravity switches. GSWITCH2 (object row 68) is a floor switch with
// an arrow: the first player presses it (action 83), is held on it and turned
// for 40 frames, and then gravity jumps to an axis direction chosen from the
// arrow and the current gravity. The stage's own SWDRNGC (row 59) is an
// invisible ring: any player passing through sets gravity at once to the
// direction of the placement's angles. Both write player 0's `Gravity`.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

// Axis code of a direction (the gravity direction here; the same code names
// the up direction in the land): first match of z < -0.9 -> 5, z > 0.9 -> 4,
// y < -0.9 -> 3, y > 0.9 -> 2, x < -0.9 -> 1, otherwise 0. Normal gravity is 3.
int32_t GravityAxisCodeOf(const VxVector& direction);

// The angles `SetGravityAngles` turns into a unit direction g:
// x = asin(-g.z), z = atan2(g.x, -g.y) (0 when g.x and g.y are both 0), in
// 16-bit angle units truncated toward zero.
void GravityAnglesOf(const VxVector& direction, int32_t* angleX, int32_t* angleZ);

// Sets player 0's gravity to a direction: the vector, its two angles and its
// axis code.
void SetGravityDirection(const VxVector& direction);

// GSWITCH2: the row's load function (its first exec), the exec, the display
// and the destructor.
void LoadGravitySwitch(Task* task);
void GravitySwitchExec(Task* task);
void GravitySwitchDisplay(Task* task);
void ReleaseGravitySwitch(Task* task);

// Stage 22's SWDRNGC: the row's load function and the exec.
void LoadGravityRing(Task* task);
void GravityRingExec(Task* task);

// The switch's values.
constexpr uint8_t kSwitchPressAction = 83;
constexpr uint8_t kSwitchReleaseAction = 15;
constexpr int32_t kSwitchTurnFrames = 40;
constexpr float kSwitchPressRadius = 11.0f;
constexpr float kSwitchOfferRadius = 8.0f;
constexpr int32_t kSwitchRearmFrames = 30;  // a new turn needs the counter above this
constexpr int32_t kSwitchCounterLimit = 200;
constexpr int32_t kGravityRingCooldown = 30;

// Switch state kept in the task: the press counter is the task's second spare
// word; the turn timer is the word after the `ObjectWork` flags; the arrow
// index shown is the next-action byte.
inline int32_t GravitySwitchPressCounter(const Task* task) { return static_cast<int32_t>(task->spare[1]); }
// The lever's factor h: while turning, timer / 40 x 1.8, else press counter
// / 40 x 2, at most 1 (1 is the level lever, 0 tilts it by -45 degrees).
float GravitySwitchLeverFactor(const Task* task);
// The switch's arrow direction in its own frame, by selector 0-3.
VxVector GravitySwitchArrow(int32_t selector);
// The target gravity and the arrow index the switch shows for a world arrow
// direction under the current gravity.
VxVector GravitySwitchTarget(const VxVector& worldArrow, const VxVector& gravity, int32_t selector,
                             int32_t* arrowIndex);
