// What stage 10 and its two-player variant, stage 57, share between their
// modules and objects while a stage plays: the stage's launch missile (the
// first one that loaded), the sky point the sea froze at, the yaw the
// missile's cameras turn by, and whether the stage's own free is running.
// The ripple list and its cap are the dock's of src/stagecommon/water_surface.h.
// Each init clears them (ClearDockState).
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;

// The missile's states (its ObjectWork action byte).
enum MissileState : uint8_t {
    kMissileWaiting = 0,
    kMissileCountdown = 1,
    kMissileBoarding = 2,
    kMissileLaunchRider = 3,
    kMissileLaunchAlone = 4,
    kMissileReleased = 5,
    kMissileEnd = 6,
};

// The stage's missile task, or null. The missile's destructor clears it when
// it is that task.
extern Task* DockMissile;
// The point the sky and the sea stay at while background flag 0x2 is set.
extern VxVector DockFrozenSkyPoint;
// The yaw the missile's path cameras turn their eye offsets by (kept from the
// last frame the missile ran).
extern int32_t DockMissileCameraYaw;
// Set from the start of the stage's free until the next init clears the
// dock's state, so that the missile freed with the stage (by the free or by
// the task clean-up after it) starts no music in the mode that follows.
extern bool DockStageFreeing;

// The stage's missile's state, or -1 without one; its state counter (the u16
// after its flags word), 0 without one.
int32_t DockMissileState();
uint16_t DockMissileCounter();
// Clears the shared state: no missile, the frozen point at 0, yaw 0, the
// dock's ripples gone and their cap 0.
void ClearDockState();
