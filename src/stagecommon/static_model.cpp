#include "src/stagecommon/static_model.h"

#include <cstring>
#include <string>

#include "port/vx_mesh.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/comobj.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "platform/crt.h"

namespace {

// Half size of the plain cube that stands in for a missing model.
constexpr float kStaticPlainHalf = 10.0f;

// ---- Stage 7's decorations ----

struct DecorationRow {
    const char* row;       // the object-list row
    const char* model;     // stage data: a VxObject node over a mesh model
    const char* texlist;   // stage data: a VxTexlist
    uint8_t rotationMode;  // the next-action byte
    const CollisionShape* shapes;
    int32_t shapeCount;
};

const CollisionShape kCartPartShapes[2] = {
    {0, kShapeSphere, 0x77, 0, 0, {-10.0f, 4.0f, 12.0f}, 4.0f, 0.0f, 10.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 1.7f, 0.0f}, 12.0f, 1.7f, 5.0f, 0, 0, 0},
};
const CollisionShape kLatticeShapes[1] = {
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 27.0f, 30.0f, 1.0f, 0, 0, 0},
};
const CollisionShape kFenceShapes[2] = {
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 7.0f, 0.0f}, 43.5f, 7.0f, 0.5f, 0, 0, 0},
    {0, kShapeTiltedCylinder, 0x77, 0, 0, {0.0f, 16.0f, 0.0f}, 3.0f, 43.5f, 1.0f, 0, 0, 0x4000},
};

enum class Decoration { CartParts, Weed, Lattice, Rail, Ring, Fence };
const DecorationRow kDecorations[] = {
    {"MITRUCKP", "korvaleStg07DecorCartParts", "korvaleStg07DecorCartPartsTexlist", 0, kCartPartShapes, 2},
    {"MIKUSA", "korvaleStg07DecorWeed", "korvaleStg07DecorWeedTexlist", 3, nullptr, 0},
    {"MILATTI", "korvaleStg07DecorLattice", "korvaleStg07DecorLatticeTexlist", 0, kLatticeShapes, 1},
    {"MIRAIL", "korvaleStg07DecorRail", "korvaleStg07DecorRailTexlist", 3, nullptr, 0},
    {"MIRING", "korvaleStg07DecorRing", "korvaleStg07DecorRingTexlist", 0, nullptr, 0},
    {"MIFENCE", "korvaleStg07DecorFence", "korvaleStg07DecorFenceTexlist", 0, kFenceShapes, 2},
};

const DecorationRow* FindDecoration(const char* row) {
    if (row == nullptr) return nullptr;
    for (const DecorationRow& r : kDecorations)
        if (std::strcmp(r.row, row) == 0) return &r;
    return nullptr;
}

// The tree's nodes the motion is checked for (the largest tree a weed has).
constexpr uint32_t kWeedMaxNodes = 64;

VxMeshModel* DecorationModel(const DecorationRow& row) {
    const VxObject* node = FindStageModelNode(row.model);
    if (node != nullptr && node->model != nullptr) return node->meshModel();
    SayOnce(std::string("stage objects: no model ") + row.model + " for " + row.row + ", a plain box stands in\n");
    return nullptr;
}

void LoadDecoration(Task* task, Decoration which) {
    const DecorationRow& row = kDecorations[static_cast<int>(which)];
    if (!StaticModelSetup(task, DecorationModel(row), FindStaticModelTexlist(row.texlist))) return;
    task->objectWork->nextAction = row.rotationMode;
    if (row.shapes != nullptr) CollisionInit(task, row.shapes, row.shapeCount, 4);
}

// The nodes of a tree (depth first), stopping at the limit.
uint32_t CountNodes(const VxObject* node, uint32_t limit) {
    uint32_t n = 0;
    const VxObject* stack[32];
    int top = 0;
    while ((node != nullptr || top > 0) && n < limit) {
        if (node == nullptr) node = stack[--top];
        ++n;
        if (node->child.get() != nullptr) {
            if (node->sibling.get() != nullptr && top < 32) stack[top++] = node->sibling.get();
            node = node->child.get();
        } else {
            node = node->sibling.get();
        }
    }
    return n;
}

// The weed's records from the data, checked; false (said once) when one is
// missing or unsound.
struct WeedRecords {
    VxObject* tree;
    const VxMotion* motion;
    const VxShapeMotion* shape;
};
bool FindWeedRecords(WeedRecords* out) {
    out->tree = FindStageModelNode(kWeedTreeName);
    const auto* motion = static_cast<const VxMotion*>(FindStageData(kWeedMotionName));
    const auto* shape = static_cast<const VxShapeMotion*>(FindStageData(kWeedShapeName));
    bool sound = out->tree != nullptr && motion != nullptr && shape != nullptr &&
                 InsideDataModule(motion, sizeof *motion) && InsideDataModule(shape, sizeof *shape) &&
                 shape->frameCount != 0 && motion->frameCount != 0;
    if (sound) {
        // A motion without tracks (a still one) has no keys to check; the
        // shape motion's node records must lie in the module too.
        const uint32_t nodes = CountNodes(out->tree, kWeedMaxNodes);
        const uint32_t shapeTracks = shape->trackInfo & 0xFF3Fu;
        sound = ((motion->trackInfo & 0xFF3Fu) == 0 || MotionKeysInsideDataModule(motion, nodes)) && shapeTracks != 0 &&
                InsideDataModule(shape->nodeData.get(), size_t(nodes) * shapeTracks * 8u);
    }
    if (!sound) {
        SayOnce("stage objects: the water weed's model or motions are missing or unsound, a plain box stands in\n");
        return false;
    }
    out->motion = motion;
    out->shape = shape;
    return true;
}

// Morphed vertices are drawn on the CPU path.
int DrawWeedPart(void* model) { return vxDrawChunkModelPreTransformed(static_cast<VxChunkModel*>(model)); }

}  // namespace

// ---- Shared ----

float StaticModelRange(const Task* task) {
    return task != nullptr && task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kSetUnloadRangeSquared;
}

VxTexlist* FindStaticModelTexlist(const char* name) {
    auto* list = static_cast<VxTexlist*>(FindStageData(name));
    return list != nullptr && InsideDataModule(list, sizeof(VxTexlist)) ? list : nullptr;
}

bool StaticModelSwayScale(uint8_t mode, uint32_t t, VxVector* out) {
    VxVector scale = {1.0f, 1.0f, 1.0f};
    bool applies = false;
    if (mode == kStaticSwaySlow) {
        const float s = vxSin(static_cast<int32_t>((t * 768u) & 0xFFFFu));
        scale = {1.0f - 0.02f * s, 1.0f + 0.04f * s, 1.0f - 0.02f * s};
        applies = true;
    } else if (mode == kStaticSwayFast) {
        const float s = vxSin(static_cast<int32_t>((t * 1024u) & 0xFFFFu));
        scale = {1.0f - 0.05f * s, 1.0f + 0.05f * s, 1.0f};
        applies = true;
    }
    if (out != nullptr) *out = scale;
    return applies;
}

void FreeWorkSlotsBeforeBorrowing(Task* task, bool user) {
    if (task == nullptr) return;
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    if (task->auxWork != nullptr) FreeTaskWorkSlot(task, &task->auxWork);
    if (user && task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
}

VxMatrix* BeginStaticModelDraw(const Task* task) {
    const ObjectWork* o = task->objectWork;
    if (task->auxWork != nullptr) vxSetTexlist(reinterpret_cast<VxTexlist*>(task->auxWork));
    if (vxPushMatrix() == 0) return nullptr;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->nextAction != 0) SceneryTurnZYX(m, o->ang);
    else if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    return m;
}

bool StaticModelSetup(Task* task, VxMeshModel* model, VxTexlist* texlist) {
    if (task == nullptr || task->objectWork == nullptr) return false;
    if (CheckRangeOut(task, StaticModelRange(task)) != 0) return false;
    FreeWorkSlotsBeforeBorrowing(task, false);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(model);
    task->auxWork = reinterpret_cast<TaskAuxWork*>(texlist);
    task->display = &StaticModelDisplay;
    task->exec = &StaticModelExec;
    task->destructor = &StaticModelDestructor;
    return true;
}

void StaticModelExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, StaticModelRange(task)) != 0) return;
    if (task->objectWork->collision != nullptr) CollisionRegister(task);
}

void DrawStaticModelOrBox(VxMeshModel* model, bool sorted) {
    if (model == nullptr) {
        DrawCarBox(kStaticPlainHalf, kStaticPlainHalf, kStaticPlainHalf, kStaticModelPlainColour, 0xFFFFFFFFu);
        return;
    }
    if (sorted) epDrawModel(model);
    else vxDrawMeshModel(model);
}

void StaticModelDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    VxMatrix* m = BeginStaticModelDraw(task);
    if (m == nullptr) return;
    VxVector scale;
    if (StaticModelSwayScale(o->action, uint32_t(o->spare) + StageFrameCounter, &scale))
        vxScale(m, scale.x, scale.y, scale.z);
    DrawStaticModelOrBox(reinterpret_cast<VxMeshModel*>(task->velocityWork), true);
    vxPopMatrix();
}

void StaticModelDestructor(Task* task) {
    if (task == nullptr) return;
    task->velocityWork = nullptr;
    task->auxWork = nullptr;
}

// ---- Stage 7's decorations ----

const char* StaticModelDataName(const char* row) {
    const DecorationRow* r = FindDecoration(row);
    return r != nullptr ? r->model : nullptr;
}
const char* StaticModelTexlistName(const char* row) {
    const DecorationRow* r = FindDecoration(row);
    return r != nullptr ? r->texlist : nullptr;
}

void ObjectMiTruckP(Task* task) { LoadDecoration(task, Decoration::CartParts); }
void ObjectMiKusa(Task* task) { LoadDecoration(task, Decoration::Weed); }
void ObjectMiLatti(Task* task) { LoadDecoration(task, Decoration::Lattice); }
void ObjectMiRail(Task* task) { LoadDecoration(task, Decoration::Rail); }
void ObjectMiRing(Task* task) { LoadDecoration(task, Decoration::Ring); }
void ObjectMiFence(Task* task) { LoadDecoration(task, Decoration::Fence); }

void ObjectNoColSkull(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    // The range is tested twice, as this loader always has; the second test
    // only repeats the first.
    if (CheckRangeOut(task, StaticModelRange(task)) != 0) return;
    if (CheckRangeOut(task, StaticModelRange(task)) != 0) return;
    task->objectWork->action = kComObjRangeCheck;
    FreeWorkSlotsBeforeBorrowing(task, false);
    VxChunkModel* model = FindCommonModel(CommonModel::Skull);
    auto* texlist = static_cast<VxTexlist*>(FindCommonObjectData(CommonObjectData::SkullTexlist, sizeof(VxTexlist)));
    if (model == nullptr) SayOnce("stage objects: no skull model, the skull without collision is not drawn\n");
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(model);
    task->auxWork = reinterpret_cast<TaskAuxWork*>(texlist);
    task->display = &ComObjDisplayY;
    task->exec = &ComObjExec;
    task->destructor = &StaticModelDestructor;
}

// ---- The waving water weed ----

float WeedFrame(const Task* task) { return task != nullptr ? FloatOfWord(uintptr_t(task->userWork)) : 0.0f; }

void SetWeedFrame(Task* task, float frame) {
    if (task != nullptr) task->userWork = reinterpret_cast<TaskUserWork*>(WordOfFloat(frame));
}

void ObjectMiZuKusa(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, StaticModelRange(task)) != 0) return;
    task->display = &WeedDisplay;
    task->exec = &WeedExec;
    task->destructor = &WeedDestructor;
    FreeWorkSlotsBeforeBorrowing(task, true);
    SetWeedFrame(task, float(crt::rand()) / 32768.0f * kWeedLastFrame);
}

void WeedExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, StaticModelRange(task)) != 0) return;
    ObjectWork* o = task->objectWork;
    float frame = WeedFrame(task);
    if (o->nextAction == kWeedForward) {
        frame += kWeedForwardStep;
        if (frame > kWeedLastFrame) {
            frame = kWeedLastFrame;
            o->nextAction = kWeedBack;
        }
    } else {
        frame -= kWeedBackStep;
        if (frame < 0.0f) {
            frame = 0.0f;
            o->nextAction = kWeedForward;
        }
    }
    SetWeedFrame(task, frame);
}

void WeedDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    WeedRecords records{};
    const bool found = FindWeedRecords(&records);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    SceneryTurnZYX(m, o->ang);
    if (found) {
        if (VxTexlist* list = FindStaticModelTexlist(kWeedTexlistName)) vxSetTexlist(list);
        vxDrawShapeMotion(records.motion, records.shape, records.tree, WeedFrame(task), &DrawWeedPart, 0);
    } else {
        DrawCarBox(kStaticPlainHalf * 0.5f, kStaticPlainHalf, kStaticPlainHalf * 0.5f, kStaticModelPlainColour,
                   0xFFFFFFFFu);
    }
    vxPopMatrix();
}

void WeedDestructor(Task* task) {
    if (task != nullptr) task->userWork = nullptr;
}

// ---- Destructor of props with a sway ----

void PropDestructor(Task* task) {
    if (task == nullptr) return;
    task->velocityWork = nullptr;
    task->auxWork = nullptr;
    task->userWork = nullptr;
}
