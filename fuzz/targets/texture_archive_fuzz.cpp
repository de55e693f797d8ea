// In-memory texture archives (GVM/PVM forms) loaded into a texture list.
#include <vector>

#include "port/vx_state.h"
#include "port/vx_swap.h"
#include "port/vx_texlist.h"
#include "src/memory.h"

namespace {
VxTexTableEntry gTable[kVxTextureTableSize];
VxTexInfo gPool[kVxTextureTableSize];
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vxInitTextureTable(gTable);
    vxInitTextureInfoPool(gPool);
    vxRenderState = &vxRenderStates[0];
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
