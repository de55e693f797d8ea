#include "src/stg11/light_bomb.h"

#include <cstring>

#include "port/vx_view.h"
#include "src/object/ef_tint.h"
#include "src/stagecommon/light_bomb_display.h"

Task* LightBombSlots[kLightBombSlotCount] = {};
uint32_t LightBombMask = 0;

namespace {

// The target intensity lives in the task's last spare word as a float.
constexpr int kTargetSpare = 1;
// The nearest flash kept while the scan begins.
constexpr float kLightBombFarthest = 100000.0f;

int FlashSlot(const Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return -1;
    const int slot = o->nextAction;
    return slot >= kLightBombFirstSlot && slot <= kLightBombLastSlot ? slot : -1;
}

}  // namespace

float LightBombTarget(const Task* task) {
    if (task == nullptr) return 0.0f;
    float target = 0.0f;
    std::memcpy(&target, &task->spare[kTargetSpare], sizeof target);
    return target;
}

void SetLightBombTarget(Task* task, float target) {
    if (task == nullptr) return;
    task->spare[kTargetSpare] = 0;
    std::memcpy(&task->spare[kTargetSpare], &target, sizeof target);
}

float LightBombShown(const Task* task) {
    return task != nullptr && task->objectWork != nullptr ? task->objectWork->scale.x : 0.0f;
}

void SpawnLightBomb(const VxVector* position, const VxVector*, float size, float) {
    if (position == nullptr) return;
    const float strength = size * kLightBombStrengthPerSize;
    if (!(strength > kLightBombLeastStrength)) return;

    // The nearest live flash; the busy slots without a task are counted.
    Task* nearest = nullptr;
    float nearestDistance = kLightBombFarthest;
    int orphans = 0;
    for (int j = kLightBombFirstSlot; j <= kLightBombLastSlot; ++j) {
        if ((LightBombMask & (1u << j)) == 0) continue;
        Task* flash = LightBombSlots[j];
        if (flash == nullptr || flash->objectWork == nullptr) {
            ++orphans;
            continue;
        }
        VxVector at = flash->objectWork->pos;
        const float d = vxDistance(position, &at);
        if (d < nearestDistance) {
            nearestDistance = d;
            nearest = flash;
        }
    }
    if (nearest != nullptr && (nearestDistance < kLightBombFeedReach || orphans == 0)) {
        const float target = LightBombTarget(nearest);
        if (target < kLightBombFeedMost) {
            float fed = target + strength;
            if (fed > kLightBombFeedMost) fed = kLightBombFeedMost;
            SetLightBombTarget(nearest, fed);
        }
        return;
    }

    int slot = -1;
    for (int j = kLightBombFirstSlot; j <= kLightBombLastSlot && slot < 0; ++j)
        if ((LightBombMask & (1u << j)) == 0) slot = j;
    if (slot < 0) return;

    Task* task = CreateTask(3, LightBombExec, "LightBombExec");
    if (task == nullptr) return;
    ObjectWork* o = AllocObjectWork();
    if (o == nullptr) {
        FreeTask(task);
        return;
    }
    task->objectWork = o;
    task->display = LightBombDisplay;
    task->destructor = LightBombDestructor;
    LightBombMask |= 1u << slot;
    o->nextAction = uint8_t(slot);
    float target = strength;
    if (orphans == 2) target = (target < 3.0f ? target : 3.0f) * 2.0f;
    else if (target > kLightBombFeedMost) target = kLightBombFeedMost;
    SetLightBombTarget(task, target);
    o->pos = *position;
    LightBombSlots[slot] = task;
}

void LightBombExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const int slot = FlashSlot(task);
    if (o == nullptr || slot < 0) return;
    float target = LightBombTarget(task);
    o->scale.x += (target - o->scale.x) * 0.5f;
    target *= kLightBombFade;
    LightBombSlots[slot] = task;
    LightBombMask |= 1u << slot;
    if (target > kLightBombTargetMost) target = kLightBombTargetMost;
    SetLightBombTarget(task, target);
    if (target < kLightBombEnd) FreeTask(task);
}

void LightBombDestructor(Task* task) {
    const int slot = FlashSlot(task);
    if (slot < 0) return;
    VxActiveLightMask &= ~vxLightMaskBits[slot];
    if (LightBombSlots[slot] == task) LightBombSlots[slot] = nullptr;
    LightBombMask &= ~(1u << slot);
}

void ClearLightBombs() {
    for (int j = kLightBombFirstSlot; j <= kLightBombLastSlot; ++j) {
        Task* flash = LightBombSlots[j];
        if (flash != nullptr) FreeTask(flash);
        LightBombSlots[j] = nullptr;
    }
    LightBombMask = 0;
}
