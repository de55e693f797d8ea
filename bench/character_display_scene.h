// The scene the character drawing benchmarks share: the off-screen scene with
// a 60-degree perspective over 1..1000, the character's files written under
// resource/gd_PC, the texture table and pool; and, per benchmark, a clean task
// list with the players' common data under one neutral stage light.
#pragma once
#include <filesystem>
#include <string>

#include "bench/offscreen_scene.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/kernel/task.h"

namespace charbench {

// Sets the scene up once in a folder made from `folderTemplate`, writing the
// character's files with `write` (a writer of a data folder's files); false
// when any step fails.
inline bool StartCharacterScene(char* folderTemplate, bool (*write)(const std::string& dataDir, std::string* error)) {
    static VxTexTableEntry textureTable[kVxTextureTableSize];
    static VxTexInfo texturePool[kVxTextureTableSize];
    if (!StartOffscreenBenchScene(folderTemplate)) return false;
    vxSetPerspective(10922, 4.0f / 3.0f, 1.0f, 1000.0f);
    vxIdentityMatrix(nullptr);
    InstallAllocatorTable();
    std::error_code ec;
    std::filesystem::create_directories("resource/gd_PC", ec);
    std::string error;
    if (!write("resource/gd_PC", &error)) return false;
    vxInitTextureTable(textureTable);
    vxInitTextureInfoPool(texturePool);
    return true;
}

// An empty task list, the players' common data and the neutral stage light.
inline void BeginCharacterStage() {
    FreeAllTasks();
    SweepDeferredFree(1);
    InitPlayerCommon();
    ClearStageLightTables();
    ResetStageLightState();
    SetStageLightRecord(0, &kNeutralStageLight);
}

inline void EndCharacterStage() {
    ResetPointLights();
    FreeAllTasks();
    FreePlayerCommon();
    SweepDeferredFree(1);
}

}  // namespace charbench
