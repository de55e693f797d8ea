// Stage 8's prop data: see props_data.h.
#include "src/stg08/props_data.h"

#include <cstdio>
#include <string>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"

namespace {

constexpr const char* kPropNames[kStg08PropItemCount] = {
    "ContSolid",   "ContModel",   "ContTexlist",   "Dobjf0Solid", "Dobjf0Model", "Dobjf0Texlist",
    "Dobjf1Solid", "Dobjf1Model", "Dobjf1Texlist", "Dobjf2Solid", "Dobjf2Model", "Dobjf2Texlist",
    "Dobjf3Solid", "Dobjf3Model", "Dobjf3Texlist", "Dobjf4Solid", "Dobjf4Model", "Dobjf4Texlist",
    "StageSolid",  "StageModel",  "StageTexlist",  "TankBody",    "TankPart",    "TankTexlist",
    "TankPieces",  "BombeModel",  "BombeTexlist",  "BombePieces", "BillModel",   "BillTexlist",
};

// The data module each item's miss was last said for (0: never).
uint32_t propMissSaidFor[kStg08PropItemCount] = {};

void SayPropMissing(Stg08PropItem item, const char* what) {
    const uint32_t generation = DataModuleGeneration() + 1;
    uint32_t& said = propMissSaidFor[int(item)];
    if (said == generation) return;
    said = generation;
    const std::string line = std::string("stage 8: ") + Stg08PropDataName(item) + " " + what + "\n";
    win::OutputDebugString(line.c_str());
}

const void* PropOverride(Stg08PropItem item) { return Stg08PropDataOverride[int(item)]; }

// A node of the module whose model's first `modelBytes` bytes lie in it too.
VxObject* PropNodeWithModel(Stg08PropItem item, size_t modelBytes) {
    if (const void* o = PropOverride(item)) return static_cast<VxObject*>(const_cast<void*>(o));
    VxObject* node = FindStageModelNode(Stg08PropDataName(item));
    if (node == nullptr || node->model == nullptr || !InsideDataModule(node->model, modelBytes)) {
        SayPropMissing(item, "is missing: a plain box stands in");
        return nullptr;
    }
    return node;
}

}  // namespace

const void* Stg08PropDataOverride[kStg08PropItemCount] = {};

const char* Stg08PropDataName(Stg08PropItem item) {
    if (int(item) >= kStg08PropItemCount) return nullptr;
    static char names[kStg08PropItemCount][40];
    char* name = names[int(item)];
    if (name[0] == 0) std::snprintf(name, sizeof names[0], "korvaleStg08%s", kPropNames[int(item)]);
    return name;
}

VxObject* Stg08PropSolid(Stg08PropItem item) {
    if (const void* o = PropOverride(item)) return static_cast<VxObject*>(const_cast<void*>(o));
    VxObject* node = FindStageModelNode(Stg08PropDataName(item));
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (node == nullptr || node->model == nullptr || LandCheckNodeTree(node, base, size, true) == 0) {
        SayPropMissing(item, "is missing or not a collision object: the object is not solid");
        return nullptr;
    }
    return node;
}

VxObject* Stg08PropMeshNode(Stg08PropItem item) { return PropNodeWithModel(item, sizeof(VxMeshModel)); }

VxMeshModel* Stg08PropMesh(Stg08PropItem item) {
    VxObject* node = Stg08PropMeshNode(item);
    return node != nullptr ? node->meshModel() : nullptr;
}

VxChunkModel* Stg08PropChunk(Stg08PropItem item) {
    VxObject* node = PropNodeWithModel(item, sizeof(VxChunkModel));
    return node != nullptr ? node->chunkModel() : nullptr;
}

VxTexlist* Stg08PropTexlist(Stg08PropItem item, uint32_t least) {
    if (const void* o = PropOverride(item)) {
        auto* list = static_cast<VxTexlist*>(const_cast<void*>(o));
        return list->count >= least ? list : nullptr;
    }
    auto* list = static_cast<VxTexlist*>(FindStageData(Stg08PropDataName(item)));
    // The count is bounded before it sizes the check, so that a huge count
    // cannot wrap to a small size that passes.
    const bool fits = list != nullptr && InsideDataModule(list, sizeof *list) && list->count >= least &&
                      list->count <= 0x10000u &&
                      (list->count == 0 || InsideDataModule(list->textures, sizeof(VxTexName) * list->count));
    if (!fits) {
        SayPropMissing(item, "is missing or too short: the object draws with the current texture list");
        return nullptr;
    }
    return list;
}

const CrashPiece* Stg08PropPieces(Stg08PropItem item, int32_t* count) {
    *count = 0;
    if (const void* o = PropOverride(item)) {
        const auto* table = static_cast<const Stg08PieceTable*>(o);
        *count = table->rows != nullptr && table->count > 0 ? table->count : 0;
        return *count > 0 ? table->rows : nullptr;
    }
    const char* name = Stg08PropDataName(item);
    uint32_t rows = 0;
    const auto* pieces = InsideDataModule(FindStageData(name), 4)
                             ? static_cast<const CrashPiece*>(FindCountedTable(name, kStg08PieceCapacity, &rows))
                             : nullptr;
    if (pieces == nullptr || !InsideDataModule(pieces, size_t(rows) * sizeof(CrashPiece))) {
        SayPropMissing(item, "is missing or does not fit the data module: the object breaks without pieces");
        return nullptr;
    }
    // Every piece's model and texture list must lie in the module too.
    for (uint32_t i = 0; i < rows; ++i) {
        const CrashPiece& p = pieces[i];
        if (p.model == nullptr || !InsideDataModule(p.model, sizeof(VxChunkModel)) ||
            (p.texlist != nullptr && !InsideDataModule(p.texlist, sizeof(VxTexlist)))) {
            SayPropMissing(item, "has a piece outside the data module: the object breaks without pieces");
            return nullptr;
        }
    }
    *count = int32_t(rows);
    return pieces;
}
