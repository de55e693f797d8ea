// The ghost arena's sand timer: see murkane_sand_timer.h.
#include "src/boss/murkane/murkane_sand_timer.h"

#include "src/kernel/task.h"
#include "src/stagecommon/chamber_objects_data.h"
#include "src/stagecommon/o_treasure.h"

SandglassRegistry BogySandglasses = {};

// The sandglass is stage 25's object: the arena loads stage 25's object
// textures and finds the sandglass's models under stage 25's names (its
// chamber items, "korvaleStg25Obj" and the item's name).
const void* BogySandglassDataOverride[kChamberObjDataCount] = {};

namespace {

StageDataFinds& BogySandglassFinds() {
    static StageItemFinds<ChamberObjData> finds("korvaleStg25Obj", "the ghost arena's sandglass", kChamberObjItemNames,
                                                kChamberObjDataCount, BogySandglassDataOverride);
    return finds;
}

int32_t BogySandKnockTest(const Task* task) { return IsTreasureHunterAttacking(task); }
int32_t BogySandStopTest(const Task* task) { return IsHunterInAction71To76(task); }

}  // namespace

// The arena keeps stage 25's sandglass behaviour (it is that stage's object)
// in a registry of its own; the row's range is 2000.
const SandglassStageRules kBogySandglassRules = {.registry = &BogySandglasses,
                                                 .rowRange = 2000,
                                                 .everyRunningTicks = false,
                                                 .launchPlayer0Only = false,
                                                 .groundShade = true,
                                                 .thrownLandResetsTick = true,
                                                 .knockTest = &BogySandKnockTest,
                                                 .stopTest = &BogySandStopTest,
                                                 .finds = &BogySandglassFinds};

void ObjectBogySandglass(Task* task) { LoadSandglass(task, &kBogySandglassRules); }

Task* CreateBogySandglass(const VxVector* position, int32_t yaw, int32_t key, float runTime) {
    return CreateSandglassWithRules(&kBogySandglassRules, position, yaw, key, runTime);
}

Task* FindBogySandglass(int32_t key) { return FindSandglass(key, BogySandglasses); }
Task* FindBogySandglassForKey(int32_t key) { return FindSandglassForKey(key, BogySandglasses); }
int32_t IsBogySandglassRunning(int32_t key) { return IsSandglassRunning(key, BogySandglasses); }
float GetBogySandglassRemaining(int32_t key) { return GetSandglassRemaining(key, BogySandglasses); }

int32_t BogySandglassElapsed(const Task* sandglass) {
    const SandglassWork* w = GetSandglassWork(sandglass);
    return w != nullptr ? w->count : 0;
}
