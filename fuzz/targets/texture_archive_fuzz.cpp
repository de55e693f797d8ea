// In-memory texture archives (GVM/PVM forms) loaded into a texture list.
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/low_memory.h"
#include "port/vx_state.h"
#include "port/vx_swap.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetTextureTables();
    // Converted in place, and the list's entries point into it: both below 4 GiB.
    LowBytes copy(data, data + size);
    std::vector<VxTexName, LowAllocator<VxTexName>> names(16);
    for (VxTexName& n : names) n = VxTexName{};
    VxTexlist list{names.data(), 0};
    vxBeginSwapPass();
    vxLoadTexArchive(copy.data(), copy.size(), &list, uint32_t(names.size()));
    vxEndSwapPass();
    vxReleaseTexlist(&list);
    vxReleaseAllTextures();
    SweepDeferredFree(1);
    return 0;
}
