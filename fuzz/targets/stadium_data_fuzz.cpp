// The stadium's stage data in the data module (our stage-data names): the cave
// Pomubot's model and motion table, played and stepped for a while, and the
// going-out machine's nine collision shapes, taken by its loader.
#include "fuzz/support/fuzz_support.h"
#include "port/qtx_datadll.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/pomu/stg_odekake/odekake_machine.h"
#include "src/pomu/stg_stadium/cave_pomubot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterScratchGameDir();
    GameHooks.freeCollision = CollisionFree;
    fuzz::WriteDataFile("DLL/Win32/Data_DLL.dll", data, size);
    if (LoadDataModule() == 1) {
        AL_CreateCavePomubot(0.0f, 0.0f, 3.0f);
        if (Task* bot = CavePomubotTask) {
            for (int step = 0; step < 300; ++step) bot->exec(bot);
        }
        const VxVector at{0.0f, 0.0f, 0.0f};
        if (Task* machine = ALO_CreateOdekakeMachine(&at, 0)) {
            machine->exec(machine);
            CollisionRegister(machine);
            CollisionPass();
        }
        FreeAllTasks();
        CollisionResetAll();
    }
    ReleaseDataModule();
    SweepDeferredFree(1);
    return 0;
}
