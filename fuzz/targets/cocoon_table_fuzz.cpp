// The cocoons' table "MayuObjectList" taken from a data module: the input is
// the module image; the table is looked up and checked, through the kept
// lookup too, and the models it gives are read.
#include "fuzz/support/fuzz_support.h"
#include "platform/win_module.h"
#include "port/qtx_datadll.h"
#include "port/vx_object.h"
#include "src/kernel/memory.h"
#include "src/pomu/al_evolve.h"
#include "src/pomu/pomu_mode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterScratchGameDir();
    fuzz::WriteDataFile("DLL/Win32/Data_DLL.dll", data, size);
    if (LoadDataModule() == 1) {
        AL_ResetCocoonModels();
        AL_CurrentArea = kAreaNeutralGarden;
        if (VxObject* const* models = AL_CocoonModels()) {
            volatile uint32_t flags = 0;
            for (int i = 0; i < 3; ++i) flags = flags + models[i]->flags;
        }
        AL_FindCocoonModels();
        AL_CurrentArea = kAreaNone;
    }
    ReleaseDataModule();
    AL_ResetCocoonModels();
    SweepDeferredFree(1);
    return 0;
}
