// Stage 3's signs, fence and static props: see jungle_props.h.
#include "src/stg03/jungle_props.h"

#include <algorithm>

#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/task.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg03/stg03_data.h"

const CollisionShape kJungleFenceShape = {0,    kShapeBox, 0x77, 0, kShapeUnrotated, {0.0f, 5.0f, 0.0f}, 25.0f, 6.0f,
                                          1.5f, 0,         0,    0};

namespace {

constexpr float kPropsRangeSquared = 168100.0f;
constexpr uint32_t kPropsPlainColour = 0xFF8C6A3Cu;
constexpr float kPropsPlainHalf = 5.0f;

float PropsRange(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kPropsRangeSquared;
}

bool PropsLoadable(Task* task, float range) {
    return task != nullptr && task->objectWork != nullptr && CheckRangeOut(task, range) == 0;
}

void PropsSetTexlist(Stg03Data item) {
    if (VxTexlist* list = Stg03Texlist(item)) vxSetTexlist(list);
}

// The plain box, standing on the placement.
void PropsPlainBox() { DrawCarBox(kPropsPlainHalf, kPropsPlainHalf, kPropsPlainHalf, kPropsPlainColour, 0xFFFFFFFFu); }

// The mesh model drawn with its bounding radius widened by `widen` (restored
// after), or the plain box.
void PropsDrawMesh(Stg03Data item, float widen) {
    VxMeshModel* model = Stg03Mesh(item);
    if (model == nullptr) {
        PropsPlainBox();
        return;
    }
    const float r = model->r;
    model->r = r * widen;
    vxDrawMeshModel(model);
    model->r = r;
}

void SignDraw(Task* task, Stg03Data model, Stg03Data texlist) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    PropsSetTexlist(texlist);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (o->ang.x != 0) vxRotateX(m, o->ang.x);
    const VxVector& s = o->scale;
    vxScale(m, s.x + 1.0f, s.y + 1.0f, s.z + 1.0f);
    PropsDrawMesh(model, std::max({s.x, s.y, s.z}) + 1.0f);
    vxPopMatrix();
}

void SignLoad(Task* task, TaskCallback display) {
    if (!PropsLoadable(task, PropsRange(task))) return;
    task->exec = CheckRangeOutExec;
    task->destructor = &EmptyFunction;
    task->display = display;
}

// Push, translate and turn about z, x and y (zero angles skipped).
bool PropsBegin(const ObjectWork* o) {
    if (vxPushMatrix() == 0) return false;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
    if (o->ang.x != 0) vxRotateX(m, o->ang.x);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    return true;
}

}  // namespace

void LoadJungleSign(Task* task) { SignLoad(task, &JungleSignDisplay); }
void LoadJungleSign2(Task* task) { SignLoad(task, &JungleSign2Display); }
void JungleSignDisplay(Task* task) { SignDraw(task, Stg03Data::SignModel, Stg03Data::SignTexlist); }
void JungleSign2Display(Task* task) { SignDraw(task, Stg03Data::Sign2Model, Stg03Data::Sign2Texlist); }

void LoadJungleFence(Task* task) {
    if (!PropsLoadable(task, PropsRange(task))) return;
    ObjectWork* o = task->objectWork;
    task->display = &JungleFenceDisplay;
    task->exec = &RangeCheckAndCollide;
    task->destructor = &EmptyFunction;
    CollisionInit(task, &kJungleFenceShape, 1, kJungleFenceCollisionClass);
    if (o->collision == nullptr || o->collision->shapes == nullptr) return;
    // The record's own copy of the shape, stretched by the placement.
    CollisionShape& shape = o->collision->shapes[0];
    const VxVector& s = o->scale;
    shape.centre.y *= s.y + 1.0f;
    shape.a *= s.x + 1.0f;
    shape.b *= s.y + 1.0f;
    shape.c *= s.z + 1.0f;
    shape.angleY = o->ang.y;
    shape.angleZ = o->ang.z;
    CollisionCalcRadius(task);
}

void JungleFenceDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    PropsSetTexlist(Stg03Data::FenceTexlist);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
    vxScale(m, o->scale.x + 1.0f, o->scale.y + 1.0f, o->scale.z + 1.0f);
    PropsDrawMesh(Stg03Data::FenceModel, 1.0f);
    vxPopMatrix();
}

void LoadStaticProp(Task* task) {
    if (!PropsLoadable(task, kStaticPropRangeSquared)) return;
    task->display = &StaticPropDisplay;
    task->exec = &StaticPropExec;
    task->destructor = &EmptyFunction;
}

void StaticPropExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    CheckRangeOut(task, kStaticPropRangeSquared);
}

void StaticPropDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    PropsSetTexlist(Stg03Data::TestWoodTexlist);
    if (!PropsBegin(o)) return;
    vxScale(vxCurrentMatrix(), o->scale.x + 1.0f, o->scale.y + 1.0f, o->scale.z + 1.0f);
    const VxObject* node = Stg03Node(Stg03Data::TestWoodModel);
    if (node != nullptr && node->model.get() != nullptr)
        vxDrawChunkModel(static_cast<VxChunkModel*>(node->model.get()));
    else PropsPlainBox();
    vxPopMatrix();
}

void LoadStaticPropTree(Task* task) {
    if (!PropsLoadable(task, PropsRange(task))) return;
    task->display = &StaticPropTreeDisplay;
    task->exec = CheckRangeOutExec;
    task->destructor = &EmptyFunction;
}

void StaticPropTreeDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    PropsSetTexlist(Stg03Data::TestTexlist);
    if (!PropsBegin(o)) return;
    if (VxObject* tree = Stg03Node(Stg03Data::TestTree)) {
        vxResetChunkDrawState();
        vxWalkObjectTree(tree, &vxChunkNodeCallback);
    } else {
        PropsPlainBox();
    }
    vxPopMatrix();
}
