#include "src/stagecommon/scenery_data.h"

#include <cstdio>
#include <string>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player_service.h"
#include "src/stagecommon/stage_land.h"

namespace {

// The object flag that switches a dynamic collision entry on.
constexpr uint16_t kSceneryNearFlag = 0x100;

constexpr const char* kItemNames[kSceneryItemCount] = {
    "Texlist",        "MoasibaSolid",    "MoasibaModel",   "RailObjASolid",  "RailObjAModel", "MiFrameSolid",
    "MiFrameModel",   "MiLiftSolid",     "MiLiftModel",    "MiBarSolid",     "MiBarModel",    "MiWoodSolid",
    "MiWoodModel",    "MiWoodYSolid",    "MiWoodYModel",   "SpinnerSolid",   "SpinnerBase",   "SpinnerTurn",
    "DrumModel",      "DrumPieces",      "ShedModel",      "ShedPieces",     "WallSolid",     "WallModel",
    "WallPairSolid1", "WallPairModel1",  "WallPairSolid2", "WallPairModel2", "GraveSolid0",   "GraveBase0",
    "GraveSwing0",    "GraveLight0",     "GraveSolid1",    "GraveBase1",     "GraveSwing1",   "GraveLight1",
    "FruitModel",     "CarrySkullModel",
};

constexpr int32_t kSceneryFirstStage = 5, kSceneryLastStage = 7;
bool said[kSceneryLastStage - kSceneryFirstStage + 1][kSceneryItemCount] = {};

// Says once per item and stage that the data lacks it.
void SayMissing(SceneryItem item, const char* what) {
    const int32_t stage = CurrentStage;
    if (stage < kSceneryFirstStage || stage > kSceneryLastStage) return;
    const char* name = SceneryDataName(item, stage);
    SayOnce(said[stage - kSceneryFirstStage][int(item)],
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
    if (stage < kSceneryFirstStage || stage > kSceneryLastStage || int(item) >= kSceneryItemCount) return nullptr;
    static char names[kSceneryLastStage - kSceneryFirstStage + 1][kSceneryItemCount][48];
    char* name = names[stage - kSceneryFirstStage][int(item)];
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

float SceneryRangeSquared(const Task* task) {
    return task != nullptr && task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kSetUnloadRangeSquared;
}

bool SceneryRangeOut(Task* task) { return CheckRangeOut(task, SceneryRangeSquared(task)) != 0; }

float SceneryCopyRadius(const VxObject* copy) { return LandModelRadius(copy); }

void SceneryTurnZYX(VxMatrix* m, const VxAngle3& angles) {
    if (angles.z != 0) vxRotateZ(m, angles.z);
    if (angles.y != 0) vxRotateY(m, angles.y);
    if (angles.x != 0) vxRotateX(m, angles.x);
}

void SceneryPlaceZYX(VxMatrix* m, const ObjectWork* o) {
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    SceneryTurnZYX(m, o->ang);
}

bool SceneryPushYaw(const ObjectWork* o) {
    if (o == nullptr || vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    return true;
}

void* SceneryAttachWork(Task* task, uint32_t bytes, const char* file, int32_t line) {
    void* w = CallocTagged(1, bytes, file, line);
    if (w == nullptr) return nullptr;
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    task->velocityWork = static_cast<PlayerVelocityWork*>(w);
    return w;
}

void SceneryUprightCopy(const VxObject* source, VxObject* copy, const ObjectWork* o, int32_t angleZ) {
    *copy = *source;
    copy->flags = source->flags & ~3u;
    copy->child = nullptr;
    copy->sibling = nullptr;
    copy->pos[0] = o->pos.x;
    copy->pos[1] = o->pos.y;
    copy->pos[2] = o->pos.z;
    copy->ang[0] = 0;
    copy->ang[1] = o->ang.y;
    copy->ang[2] = angleZ;
}

void SceneryMarkNear(ObjectWork* o, const VxObject* copy, const VxVector& at, float margin) {
    if (copy->model == nullptr) return;
    if (IsPlayerNearPoint(&at, SceneryCopyRadius(copy) + margin) != 0) o->flags |= kSceneryNearFlag;
    else o->flags &= uint16_t(~kSceneryNearFlag);
}

void SceneryDropCopy(Task* task, VxObject* copy) {
    if (copy->model != nullptr) RemoveDynamicCollision(task, copy);
    FreeTaskWorkSlot(task, &task->velocityWork);
}
