// The kit's members not written yet: each keeps to its range, or does nothing.
#include "src/object/object_list.h"
#include "src/stg34/last_kit.h"


uint8_t StageSwitchFlags[kStageSwitchCount] = {};
Task* ClearSwitchTask = nullptr;

