// The state the last stage's shared objects keep between them (last_kit.h).
#include "src/stg34/last_kit.h"

uint8_t StageSwitchFlags[kStageSwitchCount] = {};
Task* ClearSwitchTask = nullptr;
