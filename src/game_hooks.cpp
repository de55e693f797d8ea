// The kernel's hook table (src/kernel/kernel_hooks.h), filled with the folders
// above it.
#include "src/figure/vantu/vantu.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/score.h"

namespace {

void ReleasePlacement(Task* task) {
    task->setEntry->flags = static_cast<uint16_t>(task->setEntry->flags & ~kSetSlotLoaded);
}

void ApplyDebugRings() {
    if (DebugEnabled == 1 && DebugInfiniteRings == 1) LiveCounters.rings[0] = 999;
}

bool PoseEffectShown() { return PoseEffectActive != 0; }

void UpdateCharacterClient() { VantuClient::GetInstance()->Update(); }

}  // namespace

KernelHooks GameHooks = {
    CollisionFree, ReleasePlacement, ApplyDebugRings, PoseEffectShown, UpdateCharacterClient, ReleaseVantuStageTexlist,
};
