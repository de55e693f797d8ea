// Common effects: see effect2.h.
#include "src/effect2.h"

void BrokenDownSmokeExec(Task*) {}
