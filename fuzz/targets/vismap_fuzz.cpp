// Land visibility maps: the bitmap read from the data folder, then looked up
// across and around its area.
#include "fuzz/support/fuzz_support.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterScratchGameDir();
    fuzz::WriteDataFile("vis.bmp", data, size);
    const LandVisibilityColour table[] = {{0x000000, 0x1}, {0xFFFFFF, 0x2}, {0xFF0000, 0x4}, {0x00FF00, 0x8}};
    const VxVector cell = {1, 1, 1}, origin = {0, 0, 0};
    if (LandLoadVisibilityMap("vis.bmp", table, 4, &cell, &origin)) {
        // Corners, the middle and points outside, over a coarse grid.
        for (float x = -2.0f; x < 4200.0f; x = x * 2.0f + 3.0f)
            for (float z = 2.0f; z > -4200.0f; z = z * 2.0f - 3.0f) LandVisibilityAt(0, x, z);
    }
    LandFreeVisibilityMap();
    SweepDeferredFree(1);  // as every frame does: freed game blocks are given back
    return 0;
}
