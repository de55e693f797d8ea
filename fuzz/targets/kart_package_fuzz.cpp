// Kart model packages: an expanded package image loaded into kart row 8 (its
// model block relocated, its texture-name block relocated, its archive loaded),
// then freed, as a memory course's first exec and free do.
#include "fuzz/support/fuzz_support.h"
#include "platform/low_memory.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/cart/kart.h"
#include "src/cart/kart_mode.h"
#include "src/kernel/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterScratchGameDir();
    fuzz::ResetTextureTables();
    // The archive's header is converted in place: a copy of our own.
    LowBytes copy(data, data + size);
    LoadKartPackageImage(copy.data(), copy.size());
    FreeKartPackage();
    vxReleaseAllTextures();
    SweepDeferredFree(1);
    return 0;
}
