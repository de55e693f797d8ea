// Common-object services: see objects.h.
#include "src/object/objects.h"

#include <cstdio>

#include "port/vx_object.h"
#include "src/kernel/game_flow.h"
#include "src/object/ef_particles.h"
#include "src/object/o_gemstone.h"
#include "src/object/o_itembox.h"
#include "src/object/ef_water.h"
#include "src/object/o_ring.h"

CommonObjectHook CommonObjectHooks[kCommonObjectHookCount] = {};
CommonObjectHook CommonObjectHookDefaults[kCommonObjectHookCount] = {
    reinterpret_cast<CommonObjectHook>(&ScatterPlayerRings),
    reinterpret_cast<CommonObjectHook>(&SpawnTwinkle),
    reinterpret_cast<CommonObjectHook>(&ShowItemPanel),         // 2: the item panel
    reinterpret_cast<CommonObjectHook>(&ObjectGemstone),        // 3: the treasure objects' piece
    reinterpret_cast<CommonObjectHook>(&StartGemstoneGetSign),  // 4: the hunt's piece-found hook
    reinterpret_cast<CommonObjectHook>(&AddItemBoxBomb),        // 5: the item-box blast
    nullptr,
    reinterpret_cast<CommonObjectHook>(&StartWaterRipple),  // 7: the water ripple
    nullptr,
    reinterpret_cast<CommonObjectHook>(&StartWaterSurfaceEffect),  // 9: the water-surface splash
};

Task* ExtraDisplayTask = nullptr;
int32_t ExtraDisplayResets = 0;

VxObject SearchBoxObjectTree = {0, nullptr, {0.0f, 0.0f, 0.0f}, {{0, 0, 0}}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr};

void FillCommonObjectHooks() {
    for (int i = 0; i < kCommonObjectHookCount; ++i)
        if (CommonObjectHooks[i] == nullptr) CommonObjectHooks[i] = CommonObjectHookDefaults[i];
}

void ReleaseCommonObjectHooks() {
    for (int i = 0; i < kCommonObjectHookCount; ++i)
        if (CommonObjectHooks[i] != nullptr && CommonObjectHooks[i] == CommonObjectHookDefaults[i])
            CommonObjectHooks[i] = nullptr;
}

void Extra_Exec(Task* task) { ExtraDisplayTask = task; }

void Extra_Destructor(Task* task) {
    if (ExtraDisplayTask == task) ExtraDisplayTask = nullptr;
}

void ResetExtraDisplay() { ++ExtraDisplayResets; }

void PomuKeyTask(Task*) {}

void TakePomuKey(Task* task) {
    GardenKeyCollected = 1;
    if (task != nullptr) KillTaskNextStep(task);
}

void ClearTaskWorkSlots(Task* task) {
    if (task == nullptr) return;
    task->velocityWork = nullptr;
    task->auxWork = nullptr;
    task->userWork = nullptr;
}
