// Common effects: see effect2.h.
#include "src/effect2.h"

int32_t TwinklesSpawned = 0;

void SpawnTwinkle(const VxVector*, const VxVector*, float) { ++TwinklesSpawned; }

void BrokenDownSmokeExec(Task*) {}
