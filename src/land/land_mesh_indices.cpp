#include "src/land/land_mesh_indices.h"

#include "src/kernel/stage_data.h"
#include "src/land/land.h"

bool VisitCollisionMeshIndices(const LandCollisionModel* model, bool (*visit)(uint16_t index, void* context),
                               void* context) {
    if (model == nullptr || !InsideDataModule(model, sizeof *model) || model->vertices == nullptr) return false;
    if (model->meshSetCount == 0 ||
        !InsideDataModule(model->meshSets, sizeof(LandMeshSet) * size_t(model->meshSetCount)))
        return false;
    for (uint32_t s = 0; s < model->meshSetCount; ++s) {
        const LandMeshSet& set = model->meshSets[s];
        const uint32_t kind = set.kindMaterial >> 14;
        const uint16_t* p = set.indices;
        if (p == nullptr) return false;
        for (uint32_t prim = 0; prim < set.primitiveCount; ++prim) {
            // Triangles and quads have their corners; strips lead with their length.
            uint32_t n = kind == 0 ? 3 : kind == 1 ? 4 : 0;
            if (kind >= 2) {
                if (!InsideDataModule(p, 2)) return false;
                n = *p++ & 0x7FFFu;
                if (n > uint32_t(kLandStripMaxVertices)) return false;
            }
            if (n > 0 && !InsideDataModule(p, size_t(n) * 2)) return false;
            for (uint32_t i = 0; i < n; ++i)
                if (!visit(p[i], context)) return false;
            p += n;
        }
    }
    return true;
}
