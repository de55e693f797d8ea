// The freed small animals of a stage: their tasks and models. Not here yet;
// the calls keep whether the stage's animals are loaded.
#pragma once
#include <cstdint>

void LoadStageMinimals();
void FreeStageMinimals();
extern int32_t StageMinimalsLoaded;
