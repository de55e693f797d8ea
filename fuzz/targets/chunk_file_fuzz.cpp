// Chunk files: every chunk read in turn (pointer words listed by its POF0
// relocated), an object payload then converted as the tree swap does it.
#include "port/byte_order.h"
#include "port/vx_chunkfile.h"
#include "port/vx_fixup.h"
#include "port/vx_object.h"
#include "port/vx_swap.h"
#include "src/kernel/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = (InstallAllocatorTable(), true);
    (void)installed;
    vxBeginSwapPass();
    uint32_t cursor = 0;
    for (int chunks = 0; chunks < 64; ++chunks) {
        const uint32_t at = cursor;
        uint32_t kind = 0;
        void* payload = vxLoadChunk(data, uint32_t(size), &cursor, &kind);
        if (payload != nullptr) {
            // The payload size, as the chunk header gives it (the load checked it).
            const uint32_t length = byte_order::ReadLe32(data + at + 4);
            if (kind == kVxChunkKindObject || kind == kVxChunkKindBasic)
                SwapObjectTreeEndian(static_cast<VxObject*>(payload), payload, length);
            FreeTagged(payload, "fuzz", 0);
        }
        if (cursor == at) break;
    }
    vxEndSwapPass();
    SweepDeferredFree(1);
    return 0;
}
