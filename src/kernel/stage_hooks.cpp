// The stage hook table: see stage_hooks.h.
#include "src/kernel/stage_hooks.h"

StageHook StageHooks[kStageHookCount] = {};

void ClearStageHooks() {
    for (StageHook& hook : StageHooks) hook = nullptr;
}
