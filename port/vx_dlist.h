// Display-list decoding and the draw cache. A display list is a byte stream
// of draw commands (0x00 no operation, 0x90 triangles, 0x98 triangle strip,
// each followed by a big-endian 16-bit vertex count and per vertex the
// indices of the enabled attributes). The first draw of a list decodes it,
// merges its primitives into at most one triangle list and one triangle
// strip, draws them and uploads them into static vertex buffers; later draws
// of the same list (recognised by its address) come from those buffers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Ostrel::RenderCore {
class VertexDeclaration;
class VertexBuffer;
}  // namespace Ostrel::RenderCore
struct VxChunkModel;

struct DrawCacheRecord {
    Ostrel::RenderCore::VertexDeclaration* decl = nullptr;
    int32_t type = 0;  // PrimitiveType
    int32_t primitiveCount = 0;
    int32_t vertexCount = 0;
    int32_t stride = 0;
    uint8_t* copy = nullptr;  // heap vertex copy; null once uploaded
    Ostrel::RenderCore::VertexBuffer* buffer = nullptr;
};

extern uint8_t DisplayListCacheEnabled;  // 1 at start
extern uint8_t StripBatchCacheEnabled;   // 0 at start; nothing turns it on

void vxDrawDisplayList(const uint8_t* list, uint32_t size);
bool vxReplayDisplayList(const uint8_t* list);
void vxProcessDrawCacheRecord(DrawCacheRecord* record, bool draw);
void vxEndStripBatch();
bool vxReplayStripBatch(const void* key);
bool vxIsInDrawnModelSet(const VxChunkModel* model);
void vxAddToDrawnModelSet(const VxChunkModel* model);
void vxClearDisplayListCache();

// Diagnostics and tests.
const std::vector<DrawCacheRecord*>* vxDisplayListCacheEntry(const uint8_t* list);
size_t vxDisplayListCacheSize();
uint64_t vxDisplayListDecodeCount();  // lists decoded since start
