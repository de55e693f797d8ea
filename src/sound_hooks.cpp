#include "src/sound_hooks.h"

#include "src/game_flow.h"

bool IsMiniEventPending() { return MiniEventPending != 0; }

int32_t CheckReadError() { return 0; }
