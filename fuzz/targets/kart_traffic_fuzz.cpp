// The story courses' traffic in the data module: the eight paths under our
// names, each looked up, its cars spawned on both course types and both
// mission kinds and driven for a few frames (paths counted past the module,
// short paths, points of any value).
#include "fuzz/support/fuzz_support.h"
#include "port/qtx_datadll.h"
#include "src/cart/kart.h"
#include "src/cart/kart_mode.h"
#include "src/cart/kart_traffic.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterScratchGameDir();
    fuzz::WriteDataFile("DLL/Win32/Data_DLL.dll", data, size);
    if (LoadDataModule() == 1) {
        for (int32_t i = 0; i < kKartTrafficPaths; ++i) FindTrafficPath(i);
        for (int32_t type = 0; type <= 1; ++type)
            for (uint8_t mission : {uint8_t(0), uint8_t(4)}) {
                KartMode.courseType = type;
                MissionNumber = mission;
                SpawnObstacleCars();
                for (int frame = 0; frame < 20; ++frame) ExecTaskLevel(2);
                FreeAllTasks();
                SweepDeferredFree(1);
            }
        MissionNumber = 0;
    }
    ReleaseDataModule();
    SweepDeferredFree(1);
    return 0;
}
