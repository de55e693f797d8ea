#include "src/stagecommon/scenery_data.h"

#include <cstdio>
#include <string>

#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"
#include "src/object/plain_box.h"
#include "src/stagecommon/stage_land.h"

namespace {

constexpr const char* kItemNames[kSceneryItemCount] = {
    "Texlist",        "MoasibaSolid",    "MoasibaModel",   "RailObjASolid",  "RailObjAModel", "MiFrameSolid",
    "MiFrameModel",   "MiLiftSolid",     "MiLiftModel",    "MiBarSolid",     "MiBarModel",    "MiWoodSolid",
    "MiWoodModel",    "MiWoodYSolid",    "MiWoodYModel",   "SpinnerSolid",   "SpinnerBase",   "SpinnerTurn",
    "DrumModel",      "DrumPieces",      "ShedModel",      "ShedPieces",     "WallSolid",     "WallModel",
    "WallPairSolid1", "WallPairModel1",  "WallPairSolid2", "WallPairModel2", "GraveSolid0",   "GraveBase0",
    "GraveSwing0",    "GraveLight0",     "GraveSolid1",    "GraveBase1",     "GraveSwing1",   "GraveLight1",
    "FruitModel",     "CarrySkullModel",
};

constexpr int32_t kFirstStage = 5, kLastStage = 7;
bool said[kLastStage - kFirstStage + 1][kSceneryItemCount] = {};

// Says once per item and stage that the data lacks it.
void SayMissing(SceneryItem item, const char* what) {
    const int32_t stage = CurrentStage;
    if (stage < kFirstStage || stage > kLastStage) return;
    const char* name = SceneryDataName(item, stage);
    SayOnce(said[stage - kFirstStage][int(item)],
            std::string("scenery: ") + (name != nullptr ? name : "?") + " " + what + "\n");
}

const char* CurrentName(SceneryItem item) { return SceneryDataName(item, CurrentStage); }

template <class T>
T* Override(SceneryItem item) {
    return static_cast<T*>(const_cast<void*>(SceneryDataOverride[int(item)]));
}

}  // namespace

const void* SceneryDataOverride[kSceneryItemCount] = {};

const char* SceneryDataName(SceneryItem item, int32_t stage) {
    if (stage < kFirstStage || stage > kLastStage || int(item) >= kSceneryItemCount) return nullptr;
    static char names[kLastStage - kFirstStage + 1][kSceneryItemCount][48];
    char* name = names[stage - kFirstStage][int(item)];
    if (name[0] == 0) std::snprintf(name, 48, "korvaleStg%02dScenery%s", int(stage), kItemNames[int(item)]);
    return name;
}

void ForgetScenerySaid() {
    for (auto& stage : said)
        for (bool& s : stage) s = false;
}

VxTexlist* SceneryTexlist() {
    if (auto* list = Override<VxTexlist>(SceneryItem::Texlist)) return list;
    const char* name = CurrentName(SceneryItem::Texlist);
    if (name == nullptr) return nullptr;
    return TakeStageTexlist("scenery", name, "the scenery draws with the current list");
}

VxObject* ScenerySolid(SceneryItem item) {
    if (auto* node = Override<VxObject>(item)) return node;
    const char* name = CurrentName(item);
    if (name == nullptr) return nullptr;
    VxObject* node = FindStageModelNode(name);
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (node == nullptr || node->model == nullptr || LandCheckNodeTree(node, base, size, true) == 0) {
        SayMissing(item, "is missing or not a collision object: the object is not solid");
        return nullptr;
    }
    return node;
}

VxObject* SceneryMeshNode(SceneryItem item) {
    if (auto* node = Override<VxObject>(item)) return node;
    const char* name = CurrentName(item);
    if (name == nullptr) return nullptr;
    VxObject* node = FindStageModelNode(name);
    if (node == nullptr || node->model == nullptr || !InsideDataModule(node->model, sizeof(VxMeshModel))) {
        SayMissing(item, "is missing: a plain box stands in");
        return nullptr;
    }
    return node;
}

VxMeshModel* SceneryMesh(SceneryItem item) {
    VxObject* node = SceneryMeshNode(item);
    return node != nullptr ? node->meshModel() : nullptr;
}

VxChunkModel* SceneryChunk(SceneryItem item) {
    if (auto* node = Override<VxObject>(item)) return node->chunkModel();
    const char* name = CurrentName(item);
    if (name == nullptr) return nullptr;
    VxObject* node = FindStageModelNode(name);
    if (node == nullptr || node->model == nullptr || !InsideDataModule(node->model, sizeof(VxChunkModel))) {
        SayMissing(item, "is missing: a plain box stands in");
        return nullptr;
    }
    return node->chunkModel();
}

const CrashPiece* SceneryPieces(SceneryItem item, int32_t* count) {
    *count = 0;
    if (auto* table = Override<SceneryPieceTable>(item)) {
        *count = table->rows != nullptr && table->count > 0 ? table->count : 0;
        return table->rows;
    }
    const char* name = CurrentName(item);
    if (name == nullptr) return nullptr;
    if (!InsideDataModule(FindStageData(name), 4)) {
        SayMissing(item, "is missing: the object bursts without pieces");
        return nullptr;
    }
    uint32_t rows = 0;
    const auto* pieces = static_cast<const CrashPiece*>(FindCountedTable(name, kSceneryPieceCapacity, &rows));
    if (pieces == nullptr || !InsideDataModule(pieces, size_t(rows) * sizeof(CrashPiece))) return nullptr;
    // Every piece's model and texture list must lie in the module too.
    for (uint32_t i = 0; i < rows; ++i) {
        const CrashPiece& p = pieces[i];
        if (p.model == nullptr || !InsideDataModule(p.model, sizeof(VxChunkModel)) ||
            (p.texlist != nullptr && !InsideDataModule(p.texlist, sizeof(VxTexlist)))) {
            SayMissing(item, "has a piece outside the data module: the object bursts without pieces");
            return nullptr;
        }
    }
    *count = int32_t(rows);
    return pieces;
}

float SceneryFloat(SceneryItem item, float fallback) {
    if (auto* value = Override<float>(item)) return *value;
    const char* name = CurrentName(item);
    if (name == nullptr) return fallback;
    const auto* value = static_cast<const float*>(FindStageData(name));
    if (!InsideDataModule(value, sizeof(float))) return fallback;
    return *value;
}

void DrawSceneryPlainBox(float half) { DrawCarBox(half, half, half, kSceneryPlainColour, 0xFFFFFFFFu); }
