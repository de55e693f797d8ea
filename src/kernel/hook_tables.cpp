// The kernel's tables of calls into the folders above it, and the stage list.
// They start empty: the root of src/ fills them when the program starts
// (src/game_tables.cpp), so the kernel links without the folders above it.
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/hud_hooks.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/stage_module.h"

KernelHooks GameHooks = {};
FrontEndHooks FrontEndCalls = {};
HudHooks HudCalls = {};

const StageModule* const* StageList = nullptr;
int StageListCount = 0;
