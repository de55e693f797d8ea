// Camera shakes: any code may add a shake offset for viewport 0 or 1 for the
// current frame; one manager task gathers the offsets of each frame and hands
// them to the camera blocks. The radial shake is a ready-made source: a damped
// spring at a point whose shake reaches every camera within its radius,
// weaker with distance.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

// The manager task (level 3, at most one; null while there is none). Its
// ObjectWork position holds viewport 0's accumulated offset, its scale
// viewport 1's.
extern Task* EarthShakeManager;

// Adds the offset to the viewport's (0 or 1) accumulated offset, creating the
// manager when missing; without memory for it nothing is added.
void AddEarthShakeOffset(const VxVector* offset, int32_t viewport);
// The manager's exec: frees itself once both offsets are (nearly) zero, else
// hands them to camera blocks 0 and 1 (as many as there are viewports) and
// clears them for the next frame.
void EarthShakeManExec(Task* task);
// The manager's destructor: zeroes every camera block's shake offset in use
// and forgets the manager.
void OnEarthShakeFreed(Task* task);

// A radial shake at the centre (level 3): spring speed = strength, extension
// 0, swirl step 768..895 units per frame. Null when the task cannot be made.
Task* CreateEsShakeRad(const VxVector* centre, float radius, float strength);
// Its exec: one spring step, the offsets of the cameras within the radius,
// the swirl; ends once the spring's speed falls below 0.1.
void EsShakeRad(Task* task);
