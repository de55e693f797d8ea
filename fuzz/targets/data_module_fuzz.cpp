// The data module: a PE image loaded, relocated and its exports looked up.
#include "fuzz/support/fuzz_support.h"
#include "platform/win_module.h"
#include "port/qtx_datadll.h"
#include "src/kernel/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterScratchGameDir();
    fuzz::WriteDataFile("DLL/Win32/Data_DLL.dll", data, size);
    if (LoadDataModule() == 1) {
        for (const char* name : {"objLandTable0013", "texlist_landtx13", "", "a"}) QTX_GetDataDllSymbol(name);
    }
    ReleaseDataModule();
    SweepDeferredFree(1);
    return 0;
}
