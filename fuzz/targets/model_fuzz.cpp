// Big-endian model trees and motions converted by the fix-ups, then used as the
// game uses them: a tree drawn through the chunk-model walk (vertex and polygon
// chunks, materials included), a motion's key arrays read to their counts.
// Framing (tools/fixture/fuzz_corpus.h): u8 kind, u16 LE node count, the image.
#include <cstdlib>
#include <cstring>

#include "fuzz/support/fuzz_support.h"
#include "platform/low_memory.h"
#include "port/byte_order.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_fixup.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_swap.h"
#include "tools/fixture/fuzz_corpus.h"

namespace {

volatile uint32_t gSink;

// Reads every key the converted motion's kinds 0x10, 0x20 and 0x40 count.
void ReadKeys(const uint8_t* image, uint32_t length, uint32_t nodeCount) {
    const auto* motion = reinterpret_cast<const VxMotion*>(image);
    const auto* nodes = static_cast<const uint8_t*>(motion->nodeData);
    if (nodes == nullptr) return;
    const uint32_t n = motion->trackInfo & 0xFu;
    const uint16_t kinds = motion->type;
    for (uint32_t node = 0; node < nodeCount && n != 0; ++node) {
        const uint8_t* record = nodes + size_t(node) * n * 8;
        if (record + size_t(n) * 8 > image + length) break;  // the fix-up converts only records inside
        for (uint16_t bit : {0x10, 0x20, 0x40}) {
            if ((kinds & bit) == 0) continue;
            const uint32_t below = bit == 0x40 ? 0x181u : bit - 1u;
            const uint32_t index = uint32_t(__builtin_popcount(kinds & below));
            if (index >= n) continue;
            const auto* keys = reinterpret_cast<const uint8_t*>(uintptr_t(byte_order::ReadLe32(record + index * 4)));
            const uint32_t count = byte_order::ReadLe32(record + (n + index) * 4);
            if (keys == nullptr || count == 0) continue;
            gSink = byte_order::ReadLe32(keys + size_t(count - 1) * 8 + 4);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t kind = data[0];
    const uint16_t nodeCount = byte_order::ReadLe16(data + 1);
    const uint32_t length = uint32_t(size - 3);
    if (length == 0) return 0;
    // The image in a block of exactly its size (word aligned and below 4 GiB, as
    // a loaded file is: the fix-ups write 32-bit addresses into it).
    auto* image = static_cast<uint8_t*>(LowAlloc(length));
    std::memcpy(image, data + 3, length);
    if (kind == fixture::FixupInput::kMotion) {
        vxBeginSwapPass();
        FixupMotionData(reinterpret_cast<VxMotion*>(image), image, nodeCount, length);
        vxEndSwapPass();
        if (length >= sizeof(VxMotion)) ReadKeys(image, length, nodeCount);
    } else if (fuzz::StartDrawing()) {
        auto* root = reinterpret_cast<VxObject*>(image);
        vxBeginSwapPass();
        FixupChunkObjectTree(root, image, length);
        vxEndSwapPass();
        if (length >= sizeof(VxObject)) {
            // Cached polygon lists point into the model that cached them; this
            // image's lists start with none (the last image is freed).
            for (int16_t*& slot : VxCachedLists) slot = nullptr;
            VxCachedListCount = 0;
            vxResetMatrixStack();
            vxResetVertexStream();
            vxDrawChunkObject(root);
            vxClearDisplayListCache();
        }
    }
    LowFree(image);
    return 0;
}
