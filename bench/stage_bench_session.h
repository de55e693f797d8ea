// What the whole-stage benchmarks share: the off-screen scene over a freshly
// written sample tree, entering a stage's mode, one logic step of the game
// loop and leaving the stage again.
#pragma once
#include <cstdint>

#include "bench/offscreen_scene.h"
#include "port/qtx_path.h"
#include "port/vx_dlist.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/score.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "tools/fixture/sample_tree.h"

namespace stagebench {

// The off-screen scene in a folder made from `folderTemplate`, the sample tree
// written there and made the file layer's base, the allocator and the texture
// table and pool set up; false when any step fails.
inline bool StartSampleTreeScene(char* folderTemplate) {
    static VxTexTableEntry textureTable[kVxTextureTableSize];
    static VxTexInfo texturePool[kVxTextureTableSize];
    if (!StartOffscreenBenchScene(folderTemplate)) return false;
    if (!WriteSampleTree(folderTemplate)) return false;
    QTX_SetPathBase(folderTemplate);
    QTX_FlushPathCache();
    InstallAllocatorTable();
    vxInitTextureTable(textureTable);
    vxInitTextureInfoPool(texturePool);
    return true;
}

// An empty task list, fresh land buffers and display lists, and the named
// stage's mode chosen with the hero as player 1.
inline void EnterStageMode(const char* name, int16_t stage, bool demo, bool twoPlayers) {
    FreeAllTasks();
    SweepDeferredFree(1);
    LandInitBuffers();
    InitLandPolygonCache();
    vxClearDisplayListCache();
    SetNamedStageMode(name, stage);
    CurrentStage = stage;
    DemoMode = demo ? 1 : 0;
    TwoPlayerMode = twoPlayers ? 1 : 0;
    PlayerCharacter[0] = 0;
}

// One logic step of the game loop.
inline void LogicStep() {
    UpdatePlayerInput();
    for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
    CollisionPass();
    UpdateLandPolygonCache();
    ScoreStep();
    SweepDeferredFree(0);
}

// Ends the stage's session and mode, frees every task and leaves demo mode.
inline void LeaveStage() {
    EndStageSession();
    UnloadStageMode();
    ResetStageSession();
    FreeAllTasks();
    SweepDeferredFree(1);
    DemoMode = 0;
}

}  // namespace stagebench
