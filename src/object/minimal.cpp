// Freed small animals: see minimal.h.
#include "src/object/minimal.h"

#include "port/qtx_log.h"

int32_t StageMinimalsLoaded = 0;

void LoadStageMinimals() { StageMinimalsLoaded = 1; }

void FreeStageMinimals() { StageMinimalsLoaded = 0; }

int32_t MinimalsSpawned = 0;
int32_t GardenDrivesSpawned = 0;

void SpawnMinimalAt(float x, float y, float z) {
    ++MinimalsSpawned;
    LogPrint(QTXLog_Trace, "minimal", "small animal at (%.1f, %.1f, %.1f) (stand-in)\n", x, y, z);
}

void SpawnGardenDrive(const VxVector* point) {
    if (point == nullptr) return;
    ++GardenDrivesSpawned;
    LogPrint(QTXLog_Trace, "minimal", "garden drive at (%.1f, %.1f, %.1f) (stand-in)\n", point->x, point->y, point->z);
}
