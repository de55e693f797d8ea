// Stage 7's object data: see objects_data.h.
#include "src/stg07/objects_data.h"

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
#include "src/stagecommon/scenery_data.h"

namespace {

constexpr const char* kItemNames[kStg07ObjectItemCount] = {
    "WheelFrameSolid",     "WheelSolid",  "WheelBase",         "WheelTurn",   "WheelTexlist", "CartSolid",
    "CartModel",           "CartTexlist", "CartPieces",        "TorchModel",  "TorchTexlist", "TorchFlameTexlist",
    "KilnSolid",           "KilnBody",    "KilnDoor",          "KilnTexlist", "BoardSolid",   "BoardPicture",
    "BoardPictureTexlist", "BoardFrame",  "BoardFrameTexlist", "DoorModel",   "DoorTexlist",  "SignModel",
    "SignTexlist",
};

// The data module each item's miss was last said for (0: never).
uint32_t saidFor[kStg07ObjectItemCount] = {};

void SayMissing(Stg07ObjectItem item, const char* what) {
    const uint32_t generation = DataModuleGeneration() + 1;
    uint32_t& said = saidFor[int(item)];
    if (said == generation) return;
    said = generation;
    const std::string line = std::string("stage 7: ") + Stg07ObjectDataName(item) + " " + what + "\n";
    win::OutputDebugString(line.c_str());
}

template <class T>
T* Override(Stg07ObjectItem item) {
    return static_cast<T*>(const_cast<void*>(Stg07ObjectDataOverride[int(item)]));
}

VxObject* NodeWithModel(Stg07ObjectItem item, size_t modelBytes) {
    VxObject* node = FindStageModelNode(Stg07ObjectDataName(item));
    if (node == nullptr || node->model == nullptr || !InsideDataModule(node->model, modelBytes)) {
        SayMissing(item, "is missing: a plain box stands in");
        return nullptr;
    }
    return node;
}

}  // namespace

const void* Stg07ObjectDataOverride[kStg07ObjectItemCount] = {};

const char* Stg07ObjectDataName(Stg07ObjectItem item) {
    if (int(item) >= kStg07ObjectItemCount) return nullptr;
    static char names[kStg07ObjectItemCount][40];
    char* name = names[int(item)];
    if (name[0] == 0) std::snprintf(name, sizeof names[0], "korvaleStg07%s", kItemNames[int(item)]);
    return name;
}

VxObject* Stg07ObjectSolid(Stg07ObjectItem item) {
    if (auto* node = Override<VxObject>(item)) return node;
    VxObject* node = FindStageModelNode(Stg07ObjectDataName(item));
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (node == nullptr || node->model == nullptr || LandCheckNodeTree(node, base, size, true) == 0) {
        SayMissing(item, "is missing or not a collision object: the object is not solid");
        return nullptr;
    }
    return node;
}

VxObject* Stg07ObjectMeshNode(Stg07ObjectItem item) {
    if (auto* node = Override<VxObject>(item)) return node;
    return NodeWithModel(item, sizeof(VxMeshModel));
}

VxMeshModel* Stg07ObjectMesh(Stg07ObjectItem item) {
    VxObject* node = Stg07ObjectMeshNode(item);
    return node != nullptr ? node->meshModel() : nullptr;
}

VxObject* Stg07ObjectChunkNode(Stg07ObjectItem item) {
    if (auto* node = Override<VxObject>(item)) return node;
    return NodeWithModel(item, sizeof(VxChunkModel));
}

VxTexlist* Stg07ObjectTexlist(Stg07ObjectItem item, uint32_t least) {
    if (auto* list = Override<VxTexlist>(item)) return list->count >= least ? list : nullptr;
    auto* list = static_cast<VxTexlist*>(FindStageData(Stg07ObjectDataName(item)));
    // The count is bounded before it sizes the check, so that a huge count
    // cannot wrap to a small size that passes.
    const bool fits = list != nullptr && InsideDataModule(list, sizeof *list) && list->count >= least &&
                      list->count <= 0x10000u &&
                      (list->count == 0 || InsideDataModule(list->textures, sizeof(VxTexName) * list->count));
    if (!fits) {
        SayMissing(item, "is missing or too short: the object draws with the current texture list");
        return nullptr;
    }
    return list;
}

const CrashPiece* Stg07ObjectPieces(Stg07ObjectItem item, int32_t* count) {
    *count = 0;
    if (auto* table = Override<Stg07PieceTable>(item)) {
        *count = table->rows != nullptr && table->count > 0 ? table->count : 0;
        return *count > 0 ? table->rows : nullptr;
    }
    const char* name = Stg07ObjectDataName(item);
    if (!InsideDataModule(FindStageData(name), 4)) {
        SayMissing(item, "is missing: the object breaks without pieces");
        return nullptr;
    }
    uint32_t rows = 0;
    const auto* pieces = static_cast<const CrashPiece*>(FindCountedTable(name, kStg07PieceCapacity, &rows));
    if (pieces == nullptr || !InsideDataModule(pieces, size_t(rows) * sizeof(CrashPiece))) {
        SayMissing(item, "does not fit the data module: the object breaks without pieces");
        return nullptr;
    }
    // Every piece's model and texture list must lie in the module too.
    for (uint32_t i = 0; i < rows; ++i) {
        const CrashPiece& p = pieces[i];
        if (p.model == nullptr || !InsideDataModule(p.model, sizeof(VxChunkModel)) ||
            (p.texlist != nullptr && !InsideDataModule(p.texlist, sizeof(VxTexlist)))) {
            SayMissing(item, "has a piece outside the data module: the object breaks without pieces");
            return nullptr;
        }
    }
    *count = int32_t(rows);
    return pieces;
}

void DrawStg07PlainBox(float half) { DrawSceneryPlainBox(half); }
