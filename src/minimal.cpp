// Freed small animals: see minimal.h.
#include "src/minimal.h"

int32_t StageMinimalsLoaded = 0;

void LoadStageMinimals() { StageMinimalsLoaded = 1; }

void FreeStageMinimals() { StageMinimalsLoaded = 0; }
