// The kart courses' background models in the data module (our stage-data
// names): the distant view's texture word written by "bgExec" and the
// backdrop's working copy sized from its vertex chunk and rebuilt over a
// colour cycle.
#include "fuzz/support/fuzz_support.h"
#include "port/qtx_datadll.h"
#include "src/cart/kart_hud.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterScratchGameDir();
    fuzz::WriteDataFile("DLL/Win32/Data_DLL.dll", data, size);
    if (LoadDataModule() == 1) {
        if (Task* task = CreateKartBackground()) {
            for (uint32_t frame = 0; frame < 600; frame += 37) {
                bgExec(task);
                RebuildKartBackdrop(KartBackdropModel, frame);
            }
            FreeTask(task);
        }
        KartDistantViewModel = nullptr;
        KartBackdropModel = nullptr;
        ReleaseKartBackground();
    }
    ReleaseDataModule();
    SweepDeferredFree(1);
    return 0;
}
