// The kernel's calls into the folders above it that a test of the object
// folder needs when it frees tasks with collision records and placements: the
// collision record freed with the object work, the placement no longer
// loaded. The top of the game installs these in a whole game; a folder test
// installs them itself and puts the table back afterwards.
#pragma once
#include <cstdint>

#include "src/kernel/kernel_hooks.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"

namespace sampletest {

class ObjectKernelHooks {
public:
    void Install() {
        saved_ = GameHooks;
        GameHooks.freeCollision = &CollisionFree;
        GameHooks.releasePlacement = &ReleasePlacement;
    }
    void Restore() { GameHooks = saved_; }

private:
    static void ReleasePlacement(Task* task) {
        task->setEntry->flags = static_cast<uint16_t>(task->setEntry->flags & ~kSetSlotLoaded);
    }
    KernelHooks saved_{};
};

}  // namespace sampletest
