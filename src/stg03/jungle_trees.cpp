// The solid jungle trees, and the helpers the jungle's solid scenery shares:
// see jungle_trees.h.
#include "src/stg03/jungle_trees.h"

#include <string>

#include "platform/crt.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/player/player_service.h"

namespace {

constexpr uint16_t kJungleNearFlag = 0x100;
constexpr uint32_t kJungleTreeDrawBits = 0x2400u;
constexpr uint32_t kJungleTreePlainColour = 0xFF4A6A30u;
constexpr uint32_t kJunglePlainTint = 0xFFFFFFFFu;
constexpr float kJungleTreePlainHalf = 12.0f;

// One kind of a stage's tree table.
struct JungleTreeKindRow {
    Stg03Data solid;
    bool flagged;  // drawn with material flags 0x2400
    Stg03Data texlist;
    Stg03Data model;
};
// Stage 3's kinds (trees A, B, C) and stage 4's (C, D, E; D and E stand on
// the platform shapes 0 and 1 of stage 3 for their collision).
constexpr JungleTreeKindRow kJungleTreeKinds[2][3] = {
    {{Stg03Data::TreeASolid, true, Stg03Data::TreeABTexlist, Stg03Data::TreeAModel},
     {Stg03Data::TreeBSolid, true, Stg03Data::TreeABTexlist, Stg03Data::TreeBModel},
     {Stg03Data::TreeCSolid, false, Stg03Data::TreeCTexlist, Stg03Data::TreeCModel}},
    {{Stg03Data::TreeCSolid, false, Stg03Data::TreeCTexlist, Stg03Data::TreeCModel},
     {Stg03Data::Platform0Solid, true, Stg03Data::Stage4TreeDETexlist, Stg03Data::Stage4TreeDModel},
     {Stg03Data::Platform1Solid, true, Stg03Data::Stage4TreeDETexlist, Stg03Data::Stage4TreeEModel}},
};

// The stage a tree was loaded for (task spare word 0) and its kind row.
const JungleTreeKindRow& JungleTreeRowOf(const Task* task) {
    const int table = task->spare[0] == 4 ? 1 : 0;
    const uint8_t kind = task->objectWork->character;
    return kJungleTreeKinds[table][kind <= 2 ? kind : 2];
}

float JungleTreeRange(Task* task, bool far) {
    if (far) return kJungleTreeFarRangeSquared;
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kJungleTreeRangeSquared;
}

void JungleTreeLoadAs(Task* task, int32_t stage, bool far, bool kindZero) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, JungleTreeRange(task, far)) != 0) return;
    ObjectWork* o = task->objectWork;
    task->spare[0] = uintptr_t(stage);
    if (kindZero) o->scale.x = 0.0f;
    o->character = JungleTreeKind(o->scale.x);
    const JungleTreeKindRow& row = JungleTreeRowOf(task);
    task->display = row.flagged ? &JungleTreeDisplay : &JungleTreePlainDisplay;
    if (far) task->exec = &JungleTreeFarExec;
    else task->exec = stage == 4 ? &Stg04TreeExec : &JungleTreeExec;
    task->destructor = &JungleTreeDestructor;
    // The slot is the land node's; a kernel record a placement row gave goes.
    FreeTaskVelocityWork(task);
    const VxObject* solid = JungleSolid(row.solid);
    LandObjectNode* node = JungleTakeLand(solid, 0x3u);
    VxVector centre = {0.0f, 0.0f, 0.0f};
    if (node != nullptr) {
        node->node.pos[0] = o->pos.x;
        node->node.pos[1] = o->pos.y;
        node->node.pos[2] = o->pos.z;
        node->node.ang[0] = o->ang.x;
        node->node.ang[1] = o->ang.y;
        node->node.ang[2] = o->ang.z;
        const LandCollisionModel* model = LandModelOf(&node->node);
        centre = model->centre;
        node = JungleEnterLand(task, node, JungleSizeClass(model->radius + 2.0f) | 0x1u);
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(node);
    o->scale = JunglePointZYX(o->pos, o->ang, centre);
}

void JungleTreeNear(Task* task, bool far, float margin) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, JungleTreeRange(task, far)) != 0) return;
    const LandObjectNode* node = JungleLandNodeOf(task);
    if (node == nullptr) return;
    JungleMarkNear(task->objectWork, task->objectWork->scale, LandModelRadius(&node->node) + margin);
}

void JungleTreeDraw(Task* task, bool flagged) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const JungleTreeKindRow& row = JungleTreeRowOf(task);
    JungleSetTexlist(row.texlist);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (o->ang.x != 0) vxRotateX(m, o->ang.x);
    vxTranslate(m, 0.0f, kJungleTreeDrawLift, 0.0f);
    if (flagged) VxDrawFlags |= kJungleTreeDrawBits;
    JungleDrawModel(row.model, kJungleTreePlainHalf);
    if (flagged) VxDrawFlags &= ~kJungleTreeDrawBits;
    vxPopMatrix();
}

}  // namespace

uint32_t JungleSizeClass(float radius) {
    if (radius > 20.0f) return 0;
    if (radius > 10.0f) return 0x20000000u;
    if (radius > 3.0f) return 0x40000000u;
    return 0x60000000u;
}

VxObject* JungleSolid(Stg03Data item) {
    VxObject* node = Stg03Node(item);
    if (node == nullptr || node->model == nullptr) return nullptr;
    if (Stg03DataOverride[int(item)] != nullptr) return node;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (LandCheckNodeTree(node, base, size, true) == 0) {
        Stg03SayOnce((std::string("stage 3: ") + Stg03DataName(item) +
                      " is not a collision object: the object is drawn but not solid\n")
                         .c_str());
        return nullptr;
    }
    return node;
}

LandObjectNode* JungleTakeLand(const VxObject* solid, uint32_t clearFlags) {
    if (solid == nullptr) return nullptr;
    LandObjectNode* node = AllocLandObject();
    if (node == nullptr) {
        Stg03SayOnce("stage 3: the land pool is empty: an object is drawn but not solid\n");
        return nullptr;
    }
    node->node = *solid;
    node->node.flags &= ~clearFlags;
    node->node.child = nullptr;
    node->node.sibling = nullptr;
    node->user = 0;
    return node;
}

LandObjectNode* JungleEnterLand(Task* task, LandObjectNode* node, uint32_t attribute) {
    if (node == nullptr) return nullptr;
    if (AddDynamicCollision(attribute, task, &node->node) != 0) {
        FreeLandObject(node);
        Stg03SayOnce("stage 3: the dynamic collision list is full: an object is drawn but not solid\n");
        return nullptr;
    }
    return node;
}

void JungleDropLand(Task* task, LandObjectNode* node) {
    if (node == nullptr) return;
    RemoveDynamicCollision(task, &node->node);
    FreeLandObject(node);
}

VxVector JunglePointZYX(const VxVector& position, const VxAngle3& angles, const VxVector& local) {
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, position.x, position.y, position.z);
    if (angles.z != 0) vxRotateZ(&m, angles.z);
    if (angles.y != 0) vxRotateY(&m, angles.y);
    if (angles.x != 0) vxRotateX(&m, angles.x);
    VxVector out;
    vxMatrixTransform(&m, &out, &local, 0);
    return out;
}

void JungleMarkNear(ObjectWork* o, const VxVector& at, float radius) {
    if (IsPlayerNearPoint(&at, radius) != 0) o->flags |= kJungleNearFlag;
    else o->flags &= uint16_t(~kJungleNearFlag);
}

void JungleWriteRide(Task* task, float dy) {
    for (int p = 0; p < 2; ++p)
        if (LandCarryRecord* carry = LandCarryOf(task, p)) carry->positionChange = {0.0f, dy, 0.0f};
}

void JungleSetTexlist(Stg03Data item) {
    if (VxTexlist* list = Stg03Texlist(item)) vxSetTexlist(list);
}

void JungleDrawModel(Stg03Data item, float half) {
    if (VxMeshModel* model = Stg03Mesh(item)) {
        epDrawModel(model);
        return;
    }
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, half, 0.0f);
    DrawCarBox(half, half, half, kJungleTreePlainColour, kJunglePlainTint);
    vxPopMatrix();
}

uint8_t JungleTreeKind(float scaleX) {
    const uint8_t kind = uint8_t(crt::FloatToInt(scaleX));
    return kind > 2 ? 2 : kind;
}

LandObjectNode* JungleLandNodeOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<LandObjectNode*>(task->velocityWork) : nullptr;
}

void JungleTreeLoad(Task* task) { JungleTreeLoadAs(task, 3, false, false); }
void JungleTreeFarLoad(Task* task) { JungleTreeLoadAs(task, 3, true, false); }
void Stg04TreeLoad(Task* task) { JungleTreeLoadAs(task, 4, false, true); }
void Stg04TreeFarLoad(Task* task) { JungleTreeLoadAs(task, 4, true, true); }
void Stg04Tree2Load(Task* task) { JungleTreeLoadAs(task, 4, false, false); }
void Stg04Tree2FarLoad(Task* task) { JungleTreeLoadAs(task, 4, true, false); }

void JungleTreeExec(Task* task) { JungleTreeNear(task, false, kJungleTreeMargin); }
void JungleTreeFarExec(Task* task) { JungleTreeNear(task, true, kJungleTreeMargin); }
void Stg04TreeExec(Task* task) { JungleTreeNear(task, false, kStg04TreeNearMargin); }

void JungleTreeDisplay(Task* task) { JungleTreeDraw(task, true); }
void JungleTreePlainDisplay(Task* task) { JungleTreeDraw(task, false); }

void JungleTreeDestructor(Task* task) {
    if (task == nullptr) return;
    // The slot holds a pool node, not an allocator block: cleared here so
    // that freeing the task leaves it alone.
    LandObjectNode* node = JungleLandNodeOf(task);
    task->velocityWork = nullptr;
    JungleDropLand(task, node);
}
