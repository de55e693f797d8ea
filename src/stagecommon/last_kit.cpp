// The state the last stage's shared objects keep between them (last_kit.h).
#include "src/stagecommon/last_kit.h"

Task* ClearSwitchTask = nullptr;
