#include "src/boss/common/boss_land_object.h"

#include <cstdint>

#include "src/land/land.h"
#include "src/kernel/task.h"

LandObjectNode* TaskLandObject(const Task* task) {
    if (task == nullptr || task->userWork == nullptr || LandObjectPool == nullptr) return nullptr;
    // Only a pointer to the start of a pool node counts; anything else in the
    // slot is the kernel's or another owner's record.
    const uintptr_t p = reinterpret_cast<uintptr_t>(task->userWork);
    const uintptr_t base = reinterpret_cast<uintptr_t>(LandObjectPool);
    if (p < base) return nullptr;
    const uintptr_t offset = p - base;
    if (offset >= uintptr_t(kLandObjectPoolSize) * sizeof(LandObjectNode)) return nullptr;
    if (offset % sizeof(LandObjectNode) != 0) return nullptr;
    return reinterpret_cast<LandObjectNode*>(task->userWork);
}

void FreeTaskLandObject(Task* task) {
    LandObjectNode* node = TaskLandObject(task);
    if (node == nullptr) return;
    RemoveDynamicCollision(task, &node->node);
    FreeLandObject(node);
    task->userWork = nullptr;
}
