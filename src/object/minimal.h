// The freed small animals of a stage: their tasks and models, and the
// garden-item drives that destroyed enemies drop. Not here yet; the calls
// keep whether the stage's animals are loaded and what was asked of them, and
// the spawners say so in the debug output.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

void LoadStageMinimals();
void FreeStageMinimals();
extern int32_t StageMinimalsLoaded;

// A freed small animal of a random kind at the point (stand-in: counted).
void SpawnMinimalAt(float x, float y, float z);
// A dropped garden-item drive of a random kind at the point (stand-in: counted).
void SpawnGardenDrive(const VxVector* point);
extern int32_t MinimalsSpawned;
extern int32_t GardenDrivesSpawned;
