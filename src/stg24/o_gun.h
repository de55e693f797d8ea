// Stage 24's unmanned gun ("MUJINGUN"): a hovering turret watching a circle of
// the floor. While player 0 is inside the circle (measured in x and z only) it
// turns towards player 0, at most 128 units a frame, and fires the reactor's
// homing energy balls leashed to the circle; the balls fade soon after player
// 0 leaves it (measured in three dimensions). It cannot be destroyed.
//
// Placement: angle y heading (fixes the circle's centre); scale x the fire
// rate (a chance of 0.003 x scale x a frame, scale x cut to 100), scale y the
// shot speed less 0.5, scale z the watch radius (whole part) and the centre's
// distance along the gun's -X axis (1000 x the fraction). The turret's code
// is the machine stages' shared gun (src/stagecommon/unmanned_gun.h); stage
// 24's copy fires the reactor's energy balls (o_reactor.h) and keeps firing
// while the world is frozen.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

namespace stg24 {

void LoadObjectUnmannedGun(Task* task);
void UnmannedGunExec(Task* task);
void UnmannedGunDisplay(Task* task);

// The turret's current heading (the ObjectWork's spare word).
inline uint16_t UnmannedGunHeading(const Task* task) { return task->objectWork->spare; }
// The watch circle's centre and radius of a gun placement.
VxVector UnmannedGunWatchCentre(const Task* task);
int32_t UnmannedGunWatchRadius(const Task* task);

// The shared gun's numbers (src/stagecommon/unmanned_gun.h).
constexpr int32_t kUnmannedGunMaxStep = 0x80;
constexpr float kUnmannedGunMaxRate = 100.0f;

}  // namespace stg24
