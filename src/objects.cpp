// Common-object services: see objects.h.
#include "src/objects.h"

#include <cstdio>

#include "port/vx_object.h"
#include "src/game_flow.h"
#include "src/object/ef_particles.h"
#include "src/object/o_gemstone.h"
#include "src/object/o_itembox.h"
#include "src/object/o_ring.h"

StageHook StageHooks[kStageHookCount] = {};
CommonObjectHook CommonObjectHooks[kCommonObjectHookCount] = {};
CommonObjectHook CommonObjectHookDefaults[kCommonObjectHookCount] = {
    reinterpret_cast<CommonObjectHook>(&ScatterPlayerRings),
    reinterpret_cast<CommonObjectHook>(&SpawnTwinkle),
    reinterpret_cast<CommonObjectHook>(&ShowItemPanel),         // 2: the item panel
    reinterpret_cast<CommonObjectHook>(&ObjectGemstone),        // 3: the treasure objects' piece
    reinterpret_cast<CommonObjectHook>(&StartGemstoneGetSign),  // 4: the hunt's piece-found hook
    reinterpret_cast<CommonObjectHook>(&AddItemBoxBomb),        // 5: the item-box blast
};

Task* ExtraDisplayTask = nullptr;
int32_t ExtraDisplayResets = 0;

int32_t StageFogFileActive = 0;
Task* FogTask = nullptr;

VxObject SearchBoxObjectTree = {0, nullptr, {0.0f, 0.0f, 0.0f}, {{0, 0, 0}}, {1.0f, 1.0f, 1.0f}, nullptr, nullptr};

void ClearStageHooks() {
    for (StageHook& hook : StageHooks) hook = nullptr;
}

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

static void FogDestructor(Task* task) {
    if (FogTask == task) FogTask = nullptr;
}

void FogExec(Task*) {}

Task* StartFogTask(const char* fileName, void*) {
    if (FogTask != nullptr) return FogTask;
    Task* task = CreateTask(0, &FogExec, "FogExec");
    if (task == nullptr) return nullptr;
    task->destructor = &FogDestructor;
    FogTask = task;
    StageFogFileActive = fileName != nullptr ? 1 : 0;
    return task;
}

void ResetFog() {
    if (FogTask != nullptr) FreeTask(FogTask);
    StageFogFileActive = 0;
}
