// The state the last stage's shared objects keep between them (last_kit.h).
#include "src/stagecommon/last_kit.h"

uint8_t StageSwitchFlags[kStageSwitchCount] = {};
Task* ClearSwitchTask = nullptr;
