// Console texture files (GVR/PVR chunks) read into the texture table.
#include <vector>

#include "port/vx_state.h"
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
    const std::vector<uint8_t> copy(data, data + size);  // the exact bytes, on the heap
    vxLoadTextureFile(-1, copy.data(), copy.size());
    vxReleaseAllTextures();
    SweepDeferredFree(1);
    return 0;
}
