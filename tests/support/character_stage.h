// The stage a character drawing test loads its character onto: the allocator,
// a fresh texture table and pool, an empty task list, the players' common data
// and one neutral stage light (white ambient, no diffuse) in the players'
// slot, so models show their own colours.
#pragma once
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/kernel/task.h"

namespace chartest {

inline void BeginCharacterStage() {
    static VxTexTableEntry textureTable[kVxTextureTableSize];
    static VxTexInfo texturePool[kVxTextureTableSize];
    InstallAllocatorTable();
    vxInitTextureTable(textureTable);
    vxInitTextureInfoPool(texturePool);
    FreeAllTasks();
    SweepDeferredFree(1);
    InitPlayerCommon();
    ClearStageLightTables();
    ResetStageLightState();
    SetStageLightRecord(0, &kNeutralStageLight);
}

}  // namespace chartest
