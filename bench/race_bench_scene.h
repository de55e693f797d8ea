// The garden race area of a freshly written sample tree, entered from a fresh
// garden mode with its garden file the tree's "garden_life.bin" and the
// selection switch (beginner group 0, course 0), and one logic frame of it:
// what the race benchmarks share.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "bench/stage_bench_session.h"
#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/landcoll.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/stg_race/race_master.h"
#include "tests/support/garden_save_file.h"

namespace racebench {

// The sample tree (written once into `folder`, a mkdtemp pattern) and the
// data module loaded from it.
inline bool Tree(char* folder) { return stagebench::StartSampleTreeScene(folder) && LoadDataModule() == 1; }

inline void NoEffect(int32_t) {}

inline ObjectWork& Player() {
    static ObjectWork player{};
    return player;
}

inline void Leave() {
    FreeObjectTasks();
    PomuMainDestructor();
    FreeAllTasks();
    SweepDeferredFree(1);
    PlayerObjectWorks[0] = nullptr;
}

// The race area entered from a fresh garden mode; false when it is not.
inline bool Enter(uint32_t seed) {
    Leave();
    InitPlayerCommon();
    LandInitBuffers();
    InitLandPolygonCache();
    vxClearDisplayListCache();
    setenv("KORVALE_GARDEN_AREA", "4", 1);
    setenv("KORVALE_RACE", "0,0,0", 1);
    crt::srand(seed);
    ResetGardenStandIns();
    AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
    AL_GardenLoaded = 0;
    AL_ModeTask = nullptr;
    AL_EffectPlayer = NoEffect;
    Player() = ObjectWork{};
    PlayerObjectWorks[0] = &Player();
    PomuMainConstructor();
    if (!gardenfile::PlaceTreeRecord("garden_life.bin")) return false;
    Task* mode = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "pfo->exec.subprgmanager");
    if (mode == nullptr) return false;
    for (int i = 0; i < 20 && mode->objectWork->action != kModePlay; ++i) {
        PomuMainExecTask(mode);
        gardenfile::FinishConfirmLoad();
    }
    return AL_CurrentArea == kAreaRace;
}

// One logic frame: the task levels, collision, the land cache, the deferred
// frees.
inline void Frame() {
    for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
    CollisionPass();
    UpdateLandPolygonCache();
    SweepDeferredFree(0);
}

}  // namespace racebench
