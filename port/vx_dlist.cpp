// Display-list decoding, the draw cache and the drawn-model set.
#include "port/vx_dlist.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <unordered_map>

#include "port/byte_order.h"
#include "port/render/render_device.h"
#include "port/render/render_types.h"
#include "port/render/vertex_stream.h"

using Ostrel::RenderCore::GetRenderDevice;
using Ostrel::RenderCore::VertexBuffer;
using Ostrel::RenderCore::VertexDeclaration;

uint8_t DisplayListCacheEnabled = 1;
uint8_t StripBatchCacheEnabled = 0;

namespace {

using RecordList = std::vector<DrawCacheRecord*>;
std::unordered_map<const void*, RecordList> gDisplayListCache;
std::unordered_map<const void*, RecordList> gStripBatchCache;
std::set<const VxChunkModel*> gDrawnModels;
uint64_t gDecodeCount = 0;

int32_t StreamStride() { return CurrentVertexDeclaration ? CurrentVertexDeclaration->vertexSize[0] : 0; }

// Reads one index of an attribute (8 bits for type 2, else big-endian 16 bits).
// False when the list ends before it.
bool ReadIndex(const uint8_t* list, uint32_t size, uint32_t* pos, int32_t type, uint32_t* out) {
    if (type == 2) {
        if (*pos + 1 > size) return false;
        *out = list[*pos];
        *pos += 1;
        return true;
    }
    if (*pos + 2 > size) return false;
    *out = byte_order::ReadBe16(list + *pos);
    *pos += 2;
    return true;
}

// True when element `index` of an attribute's array, `bytes` long, lies
// inside the array (arrays whose size is not known are not checked).
bool InArray(int attrSlot, uint32_t index, uint32_t bytes) {
    const VxVertexArray& a = vxVertexArrays[attrSlot];
    if (!a.base) return false;
    if (a.extra <= 0) return true;
    const uint64_t end = static_cast<uint64_t>(index) * static_cast<uint32_t>(a.stride) + bytes;
    return end <= static_cast<uint64_t>(a.extra);
}

// Bytes DecodeVertex writes for one vertex of the enabled attributes: 12 for the
// position, 12 for a normal or 4 for a colour, 8 for a texture coordinate pair.
// This can be more than the declared vertex size (a two-float position is
// declared 8 bytes), so the stream is reserved by this.
int32_t WrittenVertexBytes() {
    const int c = vxEnabledAttributeCount;
    int32_t bytes = c >= 1 ? 12 : 0;
    if (c >= 2) {
        const int attr = vxEnabledAttributes[1].attribute;
        if (attr == kVxAttrNormal) bytes += 12;
        else if (attr == kVxAttrColor0) bytes += 4;
    }
    if (c >= 3) bytes += 8;
    return bytes;
}

void WriteBytes(const void* src, int32_t n) {
    std::memcpy(vxStream.buffer + vxStream.cursor, src, static_cast<size_t>(n));
    vxStream.cursor += n;
}

enum class VertexResult { kWritten, kSkipped, kEnd };

// Decodes one vertex at *pos and writes it to the stream.
VertexResult DecodeVertex(const uint8_t* list, uint32_t size, uint32_t* pos) {
    const int c = vxEnabledAttributeCount;
    const int posSlot = kVxAttrPosition - 9, nrmSlot = kVxAttrNormal - 9, colSlot = kVxAttrColor0 - 9,
              texSlot = kVxAttrTexCoord0 - 9;
    uint32_t pi = 0, si = 0, ti = 0;
    int second = 0;  // 1 normal, 2 colour
    bool ok = true;
    if (c >= 1 && !ReadIndex(list, size, pos, vxAttributeTypes[posSlot], &pi)) return VertexResult::kEnd;
    if (c >= 1) ok = ok && InArray(posSlot, pi, 12);
    if (c >= 2) {
        const int attr = vxEnabledAttributes[1].attribute;
        if (attr == kVxAttrNormal) {
            second = 1;
            if (!ReadIndex(list, size, pos, vxAttributeTypes[nrmSlot], &si)) return VertexResult::kEnd;
            ok = ok && InArray(nrmSlot, si, 12);
        } else if (attr == kVxAttrColor0) {
            second = 2;
            if (!ReadIndex(list, size, pos, vxAttributeTypes[colSlot], &si)) return VertexResult::kEnd;
            ok = ok && InArray(colSlot, si, 4);
        }
    }
    if (c >= 3) {
        if (!ReadIndex(list, size, pos, vxAttributeTypes[texSlot], &ti)) return VertexResult::kEnd;
        ok = ok && InArray(texSlot, ti, 4);
    }
    if (!ok) return VertexResult::kSkipped;
    if (c >= 1) {
        const VxVertexArray& a = vxVertexArrays[posSlot];
        WriteBytes(a.base + pi * static_cast<uint32_t>(a.stride), 12);
    }
    if (second == 1) {
        const VxVertexArray& a = vxVertexArrays[nrmSlot];
        WriteBytes(a.base + si * static_cast<uint32_t>(a.stride), 12);
    } else if (second == 2) {
        const VxVertexArray& a = vxVertexArrays[colSlot];
        const uint8_t* p = a.base + si * static_cast<uint32_t>(a.stride);
        const uint32_t rgba = byte_order::ReadBe32(p);
        const uint32_t argb = (rgba >> 8) | (rgba << 24);
        WriteBytes(&argb, 4);
    }
    if (c >= 3) {
        const int f = vxAttributeFormats[texSlot].fractionBits;
        const float scale = f == 0 ? 1.0f : 1.0f / static_cast<float>(1u << ((f - 8) & 31));
        vxWriteIndexedTexCoord(static_cast<int32_t>(ti), scale);
    }
    return VertexResult::kWritten;
}

void FreeRecord(DrawCacheRecord* r) {
    std::free(r->copy);
    delete r->buffer;
    delete r;
}

void ResetStreamPrimitive() {
    vxStream.primitiveCode = 0;
    vxStream.count = 0;
    vxStream.startOffset = 0;
    vxStream.joinSlot = 0;
    vxStream.stripTotal = 0;
    vxStream.listTotal = 0;
}

DrawCacheRecord* MergeLists(const RecordList& lists) {
    int32_t vertices = 0, prims = 0;
    for (auto* r : lists) {
        vertices += r->vertexCount;
        prims += r->primitiveCount;
    }
    auto* m = new DrawCacheRecord();
    m->decl = lists.front()->decl;
    m->type = Ostrel::RenderCore::kPrimTriangleList;
    m->stride = lists.front()->stride;
    m->vertexCount = vertices;
    m->primitiveCount = prims;
    m->copy = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(vertices) * m->stride + 1));
    size_t at = 0;
    for (auto* r : lists) {
        const size_t n = static_cast<size_t>(r->vertexCount) * r->stride;
        if (n) std::memcpy(m->copy + at, r->copy, n);
        at += n;
    }
    return m;
}

DrawCacheRecord* MergeStrips(const RecordList& strips) {
    const int32_t stride = strips.front()->stride;
    std::vector<uint8_t> out;
    int32_t t = 0;
    auto append = [&](const uint8_t* v) { out.insert(out.end(), v, v + stride); };
    for (size_t i = 0; i < strips.size(); ++i) {
        const DrawCacheRecord* r = strips[i];
        if (r->vertexCount == 0) continue;
        if (!out.empty()) {
            std::vector<uint8_t> last(out.end() - stride, out.end());
            if (t % 2 == 0) {
                append(last.data());
                append(r->copy);
                t += 4;
            } else {
                append(last.data());
                append(r->copy);
                append(r->copy);
                t += 5;
            }
        }
        for (int32_t v = 0; v < r->vertexCount; ++v) append(r->copy + static_cast<size_t>(v) * stride);
        t += r->primitiveCount;
    }
    auto* m = new DrawCacheRecord();
    m->decl = strips.front()->decl;
    m->type = Ostrel::RenderCore::kPrimTriangleStrip;
    m->stride = stride;
    m->vertexCount = static_cast<int32_t>(out.size() / static_cast<size_t>(stride ? stride : 1));
    m->primitiveCount = m->vertexCount >= 2 ? m->vertexCount - 2 : 0;
    m->copy = static_cast<uint8_t*>(std::malloc(out.size() + 1));
    if (!out.empty()) std::memcpy(m->copy, out.data(), out.size());
    return m;
}

}  // namespace

void vxProcessDrawCacheRecord(DrawCacheRecord* r, bool draw) {
    auto* device = GetRenderDevice();
    if (r->buffer) {
        if (draw && device) device->DrawVertexBuffer(r->decl, r->buffer, 0, r->buffer->count, nullptr, 0, 0);
        return;
    }
    if (r->copy) {
        if (draw && device && r->primitiveCount > 0)
            device->DrawFromMemory(r->decl, r->type, r->primitiveCount, r->copy, r->stride);
        if (device && r->vertexCount > 0) {
            auto* vb = new VertexBuffer();
            if (vb->Create(r->type, r->copy, r->vertexCount, r->stride)) {
                r->buffer = vb;
            } else {
                delete vb;
            }
        }
        std::free(r->copy);
        r->copy = nullptr;
        return;
    }
    // Capture of the stream's open primitive.
    const int32_t n = vxStream.count;
    r->type = vxPrimitiveTypeOfCode(vxStream.primitiveCode);
    r->primitiveCount = Ostrel::RenderCore::PrimitiveCount(r->type, n);
    if (draw) vxEndPrimitive();
    r->decl = CurrentVertexDeclaration;
    r->vertexCount = n;
    r->stride = StreamStride();
    const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(r->stride);
    r->copy = static_cast<uint8_t*>(std::malloc(bytes + 1));
    if (bytes) std::memcpy(r->copy, vxStream.buffer + vxStream.startOffset, bytes);
    ResetStreamPrimitive();
}

bool vxReplayDisplayList(const uint8_t* list) {
    if (!DisplayListCacheEnabled) return false;
    auto it = gDisplayListCache.find(list);
    if (it == gDisplayListCache.end()) return false;
    for (auto* r : it->second) vxProcessDrawCacheRecord(r, true);
    return true;
}

void vxDrawDisplayList(const uint8_t* list, uint32_t size) {
    if (!list) return;
    if (vxReplayDisplayList(list)) return;
    if (!vxStream.buffer) return;
    ++gDecodeCount;
    const bool caching = DisplayListCacheEnabled != 0;
    const int32_t stride = StreamStride();
    const int32_t reserved = std::max(stride, WrittenVertexBytes());
    RecordList lists, strips;
    uint32_t pos = 0;
    bool end = false;
    while (pos < size && !end) {
        const uint8_t cmd = list[pos];
        if (cmd == 0x00) {
            ++pos;
            continue;
        }
        if (cmd != 0x90 && cmd != 0x98) break;
        if (pos + 3 > size) break;  // the count does not fit
        const uint32_t n = byte_order::ReadBe16(list + pos + 1);
        pos += 3;
        vxStreamReserve(static_cast<int32_t>(n) * reserved);
        vxStream.primitiveCode = cmd;
        vxStream.count = 0;
        vxStream.startOffset = vxStream.cursor;
        vxStream.joinSlot = 0;
        int32_t written = 0;
        for (uint32_t v = 0; v < n; ++v) {
            const VertexResult r = DecodeVertex(list, size, &pos);
            if (r == VertexResult::kEnd) {
                end = true;
                break;
            }
            if (r == VertexResult::kWritten) ++written;
        }
        vxStream.count = written;
        if (cmd == 0x98) vxStream.stripTotal += written + 3;
        else vxStream.listTotal += written;
        if (caching) {
            if (written == 0) {
                ResetStreamPrimitive();
                continue;
            }
            auto* rec = new DrawCacheRecord();
            vxProcessDrawCacheRecord(rec, false);
            (cmd == 0x98 ? strips : lists).push_back(rec);
        } else {
            vxEndPrimitive();
        }
    }
    if (!caching) return;
    RecordList merged;
    if (!lists.empty()) merged.push_back(MergeLists(lists));
    if (!strips.empty()) merged.push_back(MergeStrips(strips));
    for (auto* r : lists) FreeRecord(r);
    for (auto* r : strips) FreeRecord(r);
    for (auto* r : merged) vxProcessDrawCacheRecord(r, true);
    RecordList& entry = gDisplayListCache[list];
    for (auto* r : entry) FreeRecord(r);
    entry = merged;
}

void vxEndStripBatch() { vxEndPrimitive(); }
bool vxReplayStripBatch(const void*) { return false; }

bool vxIsInDrawnModelSet(const VxChunkModel* model) { return gDrawnModels.count(model) != 0; }
void vxAddToDrawnModelSet(const VxChunkModel* model) { gDrawnModels.insert(model); }

void vxClearDisplayListCache() {
    for (auto* cache : {&gDisplayListCache, &gStripBatchCache}) {
        for (auto& kv : *cache)
            for (auto* r : kv.second) FreeRecord(r);
        cache->clear();
    }
    gDrawnModels.clear();
}

const std::vector<DrawCacheRecord*>* vxDisplayListCacheEntry(const uint8_t* list) {
    auto it = gDisplayListCache.find(list);
    return it == gDisplayListCache.end() ? nullptr : &it->second;
}
size_t vxDisplayListCacheSize() { return gDisplayListCache.size(); }
uint64_t vxDisplayListDecodeCount() { return gDecodeCount; }
