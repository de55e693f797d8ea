// Console texture files (GVR/PVR chunks) read into the texture table.
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ResetTextureTables();
    const std::vector<uint8_t> copy(data, data + size);  // the exact bytes, on the heap
    vxLoadTextureFile(-1, copy.data(), copy.size());
    vxReleaseAllTextures();
    SweepDeferredFree(1);
    return 0;
}
