#include "src/land/land_bounds.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/land/land.h"
#include "src/kernel/stage_data.h"

namespace {

// The longest vertex-chunk list walked.
constexpr int kChunkGuard = 4096;

struct Box {
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool any = false;
    void Add(const float* p) {
        for (int i = 0; i < 3; ++i) {
            if (!any || p[i] < lo[i]) lo[i] = p[i];
            if (!any || p[i] > hi[i]) hi[i] = p[i];
        }
        any = true;
    }
};

// Centre of the box, radius the farthest point.
void Sphere(const std::vector<float>& points, float* centre, float* radius) {
    Box box;
    for (size_t i = 0; i + 2 < points.size(); i += 3) box.Add(&points[i]);
    for (int i = 0; i < 3; ++i) centre[i] = 0.5f * (box.lo[i] + box.hi[i]);
    float far2 = 0.0f;
    for (size_t i = 0; i + 2 < points.size(); i += 3) {
        const float dx = points[i] - centre[0], dy = points[i + 1] - centre[1], dz = points[i + 2] - centre[2];
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 > far2) far2 = d2;
    }
    *radius = std::sqrt(far2);
}

bool FiniteAll(const float* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

template <class F>
int32_t ForMarkedEntries(LandTable* table, F fix) {
    if (table == nullptr || !InsideDataModule(table, sizeof *table) || table->entryCount <= 0) return 0;
    const size_t n = size_t(table->entryCount);
    if (!InsideDataModule(table->entries, n * sizeof(LandEntry))) return 0;
    int32_t made = 0;
    for (size_t i = 0; i < n; ++i) {
        const LandEntry& e = table->entries[i];
        if ((e.attributes & kLandFixBounds) == 0 || e.object == nullptr) continue;
        if (!InsideDataModule(e.object, sizeof(VxObject))) continue;
        if (fix(e.object->model)) ++made;
    }
    return made;
}

}  // namespace

bool FixChunkModelBounds(VxChunkModel* model) {
    if (model == nullptr || !InsideDataModule(model, sizeof *model) || model->vlist == nullptr) return false;
    std::vector<float> points;
    const int32_t* p = model->vlist;
    for (int guard = 0; guard < kChunkGuard; ++guard) {
        if (!InsideDataModule(p, 4)) return false;
        const uint32_t h = uint32_t(p[0]);
        const uint32_t type = h & 0xFF;
        if (type == kVxChunkEnd) break;
        const uint32_t size = h >> 16;
        if (!InsideDataModule(p, (size_t(size) + 1) * 4)) return false;
        int rec = 0;
        switch (type) {
            case kVxChunkVertexColorPos: rec = 4; break;
            case kVxChunkVertexNormal: rec = 6; break;
            case kVxChunkVertexNormalColor: rec = 7; break;
            case kVxChunkVertexWeighted: rec = 7; break;
            default: break;
        }
        if (rec != 0 && size >= 1) {
            uint32_t n = uint32_t(p[1]) >> 16;
            if (n > (size - 1) / uint32_t(rec)) n = (size - 1) / uint32_t(rec);
            for (uint32_t i = 0; i < n; ++i) {
                float v[3];
                std::memcpy(v, p + 2 + i * uint32_t(rec), sizeof v);
                if (FiniteAll(v)) points.insert(points.end(), v, v + 3);
            }
        }
        p += size + 1;
    }
    if (points.empty()) return false;
    Sphere(points, model->center, &model->r);
    return true;
}

bool FixMeshModelBounds(VxMeshModel* model) {
    if (model == nullptr || !InsideDataModule(model, sizeof *model) || model->attrs == nullptr) return false;
    std::vector<float> points;
    for (const VxMeshAttr* a = model->attrs; InsideDataModule(a, sizeof *a) && a->attr != kVxMeshAttrEnd; ++a) {
        if (a->attr != kVxMeshAttrPosition) continue;
        const uint32_t stride = a->compSize;
        if (stride < 12 || a->data == nullptr || !InsideDataModule(a->data, a->arraySize)) return false;
        const auto* bytes = static_cast<const uint8_t*>(a->data);
        for (uint32_t at = 0; at + 12 <= a->arraySize; at += stride) {
            float v[3];
            std::memcpy(v, bytes + at, sizeof v);
            if (FiniteAll(v)) points.insert(points.end(), v, v + 3);
        }
        break;
    }
    if (points.empty()) return false;
    Sphere(points, model->center, &model->r);
    return true;
}

int32_t FixLandChunkBounds(LandTable* table) {
    return ForMarkedEntries(table, [](void* m) { return FixChunkModelBounds(static_cast<VxChunkModel*>(m)); });
}

int32_t FixLandMeshBounds(LandTable* table) {
    return ForMarkedEntries(table, [](void* m) { return FixMeshModelBounds(static_cast<VxMeshModel*>(m)); });
}
