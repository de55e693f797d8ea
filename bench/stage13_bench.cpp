// Stage 13 of the sample tree: how long its load takes, from the mode's load
// by name to the first frame drawn off-screen (640 x 480).
//   BM_Stage13LoadToFirstFrame   LoadModeByName("stg13") through the session's
//                                load, the init, the start and one logic step
//                                and display pass: ms per load
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/offscreen_scene.h"
#include "port/qtx_datadll.h"
#include "port/qtx_path.h"
#include "port/render/vertex_stream.h"
#include "port/vx_dlist.h"
#include "port/vx_texlist.h"
#include "src/c_colli.h"
#include "src/land.h"
#include "src/landcoll.h"
#include "src/main_gc.h"
#include "src/memory.h"
#include "src/mode.h"
#include "src/player.h"
#include "src/player_input.h"
#include "src/playerload.h"
#include "src/score.h"
#include "src/sequence.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "tools/fixture/sample_tree.h"

namespace {

using Clock = std::chrono::steady_clock;

VxTexTableEntry g_textureTable[kVxTextureTableSize];
VxTexInfo g_texturePool[kVxTextureTableSize];

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stage13-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        if (!WriteSampleTree(dir)) return false;
        QTX_SetPathBase(dir);
        QTX_FlushPathCache();
        InstallAllocatorTable();
        vxInitTextureTable(g_textureTable);
        vxInitTextureInfoPool(g_texturePool);
        CurrentViewportIndex = 0;
        ActiveViewportCount = 1;
        return LoadDataModule() == 1;
    }();
    return ready;
}

void BM_Stage13LoadToFirstFrame(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device or sample tree");
    double seconds = 0;
    int64_t loads = 0;
    for (auto _ : state) {
        FreeAllTasks();
        SweepDeferredFree(1);
        LandInitBuffers();
        InitLandPolygonCache();
        vxClearDisplayListCache();
        SetNamedStageMode("stg13", 13);
        CurrentStage = 13;
        DemoMode = 0;
        TwoPlayerMode = 0;
        PlayerCharacter[0] = 0;
        PrepareGameSequence();
        const auto a = Clock::now();
        if (!LoadStageMode()) return state.SkipWithError("stage 13 does not load");
        InitStageMode();
        StartStageMode();
        UpdatePlayerInput();
        for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
        CollisionPass();
        DisplayAllTasks();
        vxResetVertexStream();
        seconds += std::chrono::duration<double>(Clock::now() - a).count();
        ++loads;
        EndStageSession();
        UnloadStageMode();
        ResetStageSession();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    state.counters["ms_per_load"] = loads > 0 ? 1000.0 * seconds / double(loads) : 0.0;
}
BENCHMARK(BM_Stage13LoadToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
