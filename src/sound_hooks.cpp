#include "src/sound_hooks.h"

int32_t CheckReadError() { return 0; }
