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
#include "src/object/o_skull.h"

CommonObjectHook CommonObjectHooks[kCommonObjectHookCount] = {};
WaterHeightHookFn WaterHeightHook = nullptr;
CommonObjectHook CommonObjectHookDefaults[kCommonObjectHookCount] = {
    reinterpret_cast<CommonObjectHook>(&ScatterPlayerRings),
    reinterpret_cast<CommonObjectHook>(&SpawnTwinkle),
    reinterpret_cast<CommonObjectHook>(&ShowItemPanel),         // 2: the item panel
    reinterpret_cast<CommonObjectHook>(&ObjectGemstone),        // 3: the treasure objects' piece
    reinterpret_cast<CommonObjectHook>(&StartGemstoneGetSign),  // 4: the hunt's piece-found hook
    reinterpret_cast<CommonObjectHook>(&AddItemBoxBomb),        // 5: the item-box blast
    reinterpret_cast<CommonObjectHook>(&SpawnSkull),            // 6: a skull thrown up from a point
    reinterpret_cast<CommonObjectHook>(&StartWaterRipple),      // 7: the water ripple
    nullptr,
    reinterpret_cast<CommonObjectHook>(&StartWaterSurfaceEffect),  // 9: the water-surface splash
};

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

// The icon rows (Extra_Exec and its kin) are in src/object/extra_icons.cpp.

// The key and its flight (PomuKeyTask) are in src/object/o_key.cpp.

void ClearTaskWorkSlots(Task* task) {
    if (task == nullptr) return;
    task->velocityWork = nullptr;
    task->auxWork = nullptr;
    task->userWork = nullptr;
}
