// The kind of a drawn land entry's model: see land_model.h.
#include "src/kernel/land_model.h"

#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "src/kernel/vx_sortqueue.h"

namespace {

// The longest lists walked: vertex chunks, polygon chunks, attribute entries.
constexpr int kVertexChunkGuard = 4096;
constexpr int kPolygonChunkGuard = 1 << 16;
constexpr int kAttributeGuard = 32;
// The highest attribute number of a mesh model's attribute list.
constexpr uint8_t kLastMeshAttribute = 13;

bool Inside(const void* p, size_t bytes) { return DataModuleSpan(p).Holds(bytes); }
// A null array, or one inside the image.
bool NullOrInside(const void* p, size_t bytes) { return p == nullptr || Inside(p, bytes); }

bool MeshesSound(const VxMesh* meshes, uint16_t count) {
    if (count == 0) return true;
    if (!Inside(meshes, size_t(count) * sizeof(VxMesh))) return false;
    for (uint16_t i = 0; i < count; ++i) {
        const VxMesh& m = meshes[i];
        if (!NullOrInside(m.params.get(), size_t(m.paramCount) * sizeof(VxMeshParam))) return false;
        if (!NullOrInside(m.dlist.get(), m.dlistSize)) return false;
    }
    return true;
}

// The vertex chunks as the chunk drawer reads them: a header word (type in
// bits 0-7, the words that follow in bits 16-31) up to the end code.
bool VertexChunksSound(const int32_t* p) {
    for (int guard = 0; guard < kVertexChunkGuard; ++guard) {
        if (!Inside(p, sizeof(int32_t))) return false;
        const uint32_t h = uint32_t(p[0]);
        if ((h & 0xFF) == kVxChunkEnd) return true;
        const size_t words = size_t(h >> 16) + 1;
        if (!Inside(p, words * sizeof(int32_t))) return false;
        p += words;
    }
    return false;
}

// The polygon chunks as the chunk drawer reads them: one-word chunks below
// the texture types, two-word texture chunks, material and strip chunks of
// their size word plus two, up to the end code or a cache chunk (which ends
// the list it stands in).
bool PolygonChunksSound(const int16_t* p) {
    for (int guard = 0; guard < kPolygonChunkGuard; ++guard) {
        if (!Inside(p, sizeof(int16_t))) return false;
        const uint16_t h = uint16_t(p[0]);
        if (h == kVxPolyEnd) return true;
        const int type = h & 0xFF;
        if (type == kVxPolyCache) return true;
        size_t words = 1;
        if (type >= kVxPolyTextureFirst && type <= kVxPolyTextureLast) {
            words = 2;
        } else if (type > kVxPolyTextureLast) {
            if (!Inside(p, 2 * sizeof(int16_t))) return false;
            words = size_t(uint16_t(p[1])) + 2;
        }
        if (!Inside(p, words * sizeof(int16_t))) return false;
        p += words;
    }
    return false;
}

}  // namespace

bool LandMeshModelSound(const VxMeshModel* model) {
    if (!Inside(model, sizeof(VxMeshModel)) || model->attrs == nullptr) return false;
    const VxMeshAttr* a = model->attrs;
    for (int i = 0;; ++i, ++a) {
        if (i == kAttributeGuard || !Inside(a, sizeof(VxMeshAttr))) return false;
        if (a->attr == kVxMeshAttrEnd) break;
        if (a->attr > kLastMeshAttribute || !NullOrInside(a->data.get(), a->arraySize)) return false;
    }
    return MeshesSound(model->opaque, model->opaqueCount) && MeshesSound(model->translucent, model->translucentCount);
}

bool LandChunkModelSound(const VxChunkModel* model) {
    if (!Inside(model, sizeof(VxChunkModel)) || model->plist == nullptr) return false;
    if (model->vlist != nullptr && !VertexChunksSound(model->vlist)) return false;
    return PolygonChunksSound(model->plist);
}

LandModelKind LandDrawnModelKind(const void* model, LandModelKind expected) {
    if (model == nullptr) return LandModelKind::None;
    if (!DataModuleSpan(model)) return expected;
    const auto* mesh = static_cast<const VxMeshModel*>(model);
    const auto* chunk = static_cast<const VxChunkModel*>(model);
    if (expected == LandModelKind::Mesh) {
        if (LandMeshModelSound(mesh)) return LandModelKind::Mesh;
        return LandChunkModelSound(chunk) ? LandModelKind::Chunk : LandModelKind::None;
    }
    if (LandChunkModelSound(chunk)) return LandModelKind::Chunk;
    return LandMeshModelSound(mesh) ? LandModelKind::Mesh : LandModelKind::None;
}

int32_t LandChunkModelBounds(const VxChunkModel* model, VxVector* outMin, VxVector* outMax) {
    if (!LandChunkModelSound(model) || model->vlist == nullptr) return 0;
    int32_t count = 0;
    const int32_t* p = model->vlist;
    for (;;) {
        const uint32_t h = uint32_t(p[0]);
        const uint32_t type = h & 0xFF;
        if (type == kVxChunkEnd) break;
        const uint32_t size = h >> 16;
        uint32_t record = 0;
        switch (type) {
            case kVxChunkVertexColorPos: record = 4; break;
            case kVxChunkVertexNormal: record = 6; break;
            case kVxChunkVertexNormalColor: record = 7; break;
            default: break;  // weighted records are shares of positions, not positions
        }
        if (record != 0 && size >= 1) {
            // The records read stay inside the chunk's own size, as the
            // drawer reads them.
            uint32_t n = uint32_t(p[1]) >> 16;
            if (n > (size - 1) / record) n = (size - 1) / record;
            for (uint32_t i = 0; i < n; ++i) {
                GrowViewBounds(p + 2 + i * record, count++ == 0, outMin, outMax);
            }
        }
        p += size + 1;
    }
    return count;
}
