// The unmanned gun ("MUJINGUN") of the machine stages: a hovering turret
// watching a circle of the floor. While player 0 is inside the circle
// (measured in x and z only) it turns towards player 0, at most 128 units a
// frame, and fires homing shots leashed to the circle at random moments.
//
// One code serves every stage that places the kind; a stage's copy is an
// UnmannedGunCopy record of what differs (what it fires, whether a frozen
// world stops it); each stage draws the gun with its own data.
//
// Placement: angle y heading (fixes the circle's centre); scale x the fire
// rate F (a chance of 0.3 x F / 100 a frame, F cut to 100 at load; 0 or less
// never fires), scale y the shot speed less 0.5, scale z the watch radius
// (whole part) and the centre's distance along the gun's -X axis (1000 x the
// fraction).
//
// ObjectWork: the spare word is the current heading (starting at angle y);
// the task's second spare word holds the hover height (a float).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

// What one stage's copy does differently.
struct UnmannedGunCopy {
    const char* label;     // "stage 24": for the debug lines
    bool frozenHoldsFire;  // no shot while WorldFreeze is set
    // Fires one shot: muzzle, velocity, the watch circle's centre and radius.
    Task* (*fire)(const VxVector* muzzle, const VxVector* velocity, const VxVector* centre, float radius);
};

// The load's common part: the range check (the slot's range), the
// rate cut to 100, the heading, the gun's sphere. Installs exec, display and
// the empty destructor; 0 when the gun is out of range (nothing installed).
int32_t LoadUnmannedGun(Task* task, TaskCallback exec, TaskCallback display);
// One frame of a copy: range check, collision, hover, then the aim and the
// shot while player 0 is inside the circle.
void UnmannedGunStep(Task* task, const UnmannedGunCopy& copy);

// The turret's current heading (the ObjectWork's spare word) and hover height.
inline uint16_t UnmannedGunAim(const Task* task) { return task->objectWork->spare; }
float& UnmannedGunHover(Task* task);
// The watch circle's centre and radius of a gun placement.
VxVector UnmannedGunZoneCentre(const ObjectWork* gun);
int32_t UnmannedGunZoneRadius(const ObjectWork* gun);
// The heading after one frame's turn towards the target angle.
uint16_t UnmannedGunTurn(uint16_t aim, int32_t target);

constexpr int32_t kUnmannedGunTurnLimit = 0x80;
constexpr float kUnmannedGunRateCap = 100.0f;
constexpr int32_t kUnmannedGunHoverRate = 0x210;  // a period of about 124 frames
constexpr float kUnmannedGunHoverHeight = 3.5f;
