// The unmanned gun "MUJINGUN" of the last story stage's sections and its
// homing orbs ("DrrTamaExec"). The turret is the machine stages' shared gun
// (src/stagecommon/unmanned_gun.h) with the sections' differences: a frozen
// world (WorldFreeze) stops its fire, and it fires the orbs below. Its models
// are the section's own (src/stg34/section_kit_data.h).
//
// An orb drifts from the muzzle, slowly gaining power (f, 0 to 1 by 0.02 a
// frame): within 500 of a player (player 0 first) it is pulled towards him,
// harder as f grows, while gravity and drag slow it. It bursts when anything
// touches it or an attack hits it, ends when its age passes 1200, and once
// player 0 is farther than the zone's radius from its centre it jumps to age
// 1020, so it lives about 181 frames more. It keeps flying while the world
// is frozen.
//
// Orb task (level 3): ObjectWork position, the scale vector its velocity,
// angle y its spin, the spare word its age; the DrrTamaWork in the user-work
// slot; its trail (12 points) in the task's first spare word.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct Trail;

// The gun's load function (the exec and display draw with the current
// stage's models).
void ObjectMujinGun(Task* task);
void ObjectMujinGunExec(Task* task);
void ObjectMujinGunDisplay(Task* task);

// The orb's work (zeroed).
struct DrrTamaWork {
    float power;      // f: 0, rising to 1
    VxVector centre;  // the gun's zone centre C
    float radius;     // its radius R
    uint32_t unused;
};
KORVALE_ASSERT_LAYOUT32(sizeof(DrrTamaWork) == 24, "DrrTamaWork is 24 bytes");

// Makes an orb; null when its task, ObjectWork, enemy work, work or trail
// cannot be had (nothing is left behind then).
Task* SpawnDrrTama(const VxVector* position, const VxVector* velocity, const VxVector* centre, float radius);
void DrrTamaExec(Task* task);
void DrrTamaDisplay(Task* task);
void DrrTamaDestroy(Task* task);
DrrTamaWork* DrrTamaWorkOf(Task* orb);
Trail* DrrTamaTrailOf(Task* orb);

constexpr int32_t kDrrTamaLevel = 3;
constexpr int32_t kDrrTamaTrailPoints = 12;
constexpr float kDrrTamaHomingRange = 500.0f;
constexpr uint16_t kDrrTamaLastAge = 1200;  // freed once the age before the frame's step exceeds it
constexpr uint16_t kDrrTamaZoneAge = 1020;  // the age an orb jumps to once player 0 leaves the zone
constexpr uint16_t kDrrTamaBlinkAge = 1080;
constexpr uint16_t kDrrTamaHitFlag = 0x4;  // the ObjectWork flag of a hit by an attack
