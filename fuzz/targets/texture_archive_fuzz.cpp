// In-memory texture archives (GVM/PVM forms) loaded into a texture list.
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "port/vx_state.h"
#include "port/vx_swap.h"
#include "port/vx_texlist.h"
#include "src/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetTextureTables();
    std::vector<uint8_t> copy(data, data + size);  // converted in place
    std::vector<VxTexName> names(16);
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
