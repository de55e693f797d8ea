// "DFLY", the dragonfly, and the flying creature's look: see dragonfly.h.
#include "src/stg03/dragonfly.h"

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/object/plain_box.h"
#include "src/object/set.h"
#include "src/stg03/stg03_data.h"

namespace {

constexpr const char* kDragonflySource = "dragonfly.cpp";
constexpr float kDragonflyRangeSquared = 168100.0f;
constexpr float kDragonflyDegrees = kDegreesToAngleF;

float DragonflyRange(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kDragonflyRangeSquared;
}

uint16_t& DragonflyPathAngle(Task* task) { return task->objectWork->spare; }

void DragonflyDraw(Task* task, bool wings) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || DragonflyWorkOf(task) == nullptr) return;
    const CreatureLook look = CreatureLookNow();
    if (look.texlist != nullptr) vxSetTexlist(look.texlist);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    const int32_t t = int32_t(StageFrameCounter);
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, int32_t(o->spare) + o->ang.y - 0x4000);
    const VxVector& p = look.pivot;
    vxTranslate(m, p.x, p.y + 15.0f * vxSin((t + 64) * 256), p.z);
    vxRotateX(m, crt::FloatToInt(12.0f * vxSin(t * 256) * kDragonflyDegrees));
    vxRotateZ(m, crt::FloatToInt(15.0f * vxSin(t * 224) * kDragonflyDegrees));
    vxTranslate(m, -p.x, -p.y, -p.z);
    if (wings) DrawCreatureWings(look, crt::FloatToInt(30.0f * vxSin(t * 7680) * kDragonflyDegrees));
    else DrawCreatureBody(look);
    vxPopMatrix();
}

void CreatureDrawMesh(VxObject* node) {
    if (node == nullptr || node->model.get() == nullptr) return;
    vxDrawMeshModel(static_cast<VxMeshModel*>(node->model.get()));
}

}  // namespace

int32_t DragonflyPathStep(float radius, float speed) {
    // A radius of 0 would divide by zero: such a loop stands still.
    if (radius == 0.0f) return 0;
    return crt::FloatToInt(speed / (radius * 6.28f) * 360.0f * kDragonflyDegrees);
}

VxVector DragonflyPosition(const Task* task, uint16_t pathAngle, float reach) {
    const ObjectWork* o = task->objectWork;
    const DragonflyWork* w = DragonflyWorkOf(task);
    const VxVector centre = w != nullptr ? w->centre : o->pos;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateY(&m, int32_t(pathAngle) + 0x4000);
    const VxVector arm = {o->scale.x, 0.0f, 0.0f};
    VxVector p;
    vxMatrixTransform(&m, &p, &arm, 1);
    p.z += reach;
    vxIdentityMatrix(&m);
    vxRotateY(&m, o->ang.y);
    VxVector q;
    vxMatrixTransform(&m, &q, &p, 1);
    return VecAdd(centre, q);
}

DragonflyWork* DragonflyWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<DragonflyWork*>(task->velocityWork) : nullptr;
}

void LoadDragonfly(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, DragonflyRange(task)) != 0) return;
    auto* w = static_cast<DragonflyWork*>(CallocTagged(1, sizeof(DragonflyWork), kDragonflySource, __LINE__));
    if (w == nullptr) return;
    w->centre = task->objectWork->pos;
    w->reach = 0.0f;
    FreeTaskVelocityWork(task);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->display = &DragonflyDisplay;
    task->display3 = &DragonflyDisplay3;
    task->exec = &DragonflyExec;
    task->destructor = &DragonflyDestructor;
}

void DragonflyExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, DragonflyRange(task)) != 0) return;
    DragonflyWork* w = DragonflyWorkOf(task);
    if (w == nullptr || TimeStopMask != 0) return;
    ObjectWork* o = task->objectWork;
    const float speed = o->scale.z;
    const int32_t h = DragonflyPathStep(o->scale.x, speed);
    uint16_t& angle = DragonflyPathAngle(task);
    if (w->reach == 0.0f) {
        // The quarter turn at reach 0.
        angle = uint16_t(angle + uint32_t(h));
        if (angle > 0x4000) {
            angle = 0x4000;
            w->reach = speed;
        }
    } else if (w->reach < o->scale.y) {
        // Out to the farthest reach.
        w->reach += speed;
        if (w->reach > o->scale.y) w->reach = o->scale.y;
    } else {
        // The half turn at full reach; past 0x8000 the loop starts over.
        const int32_t next = int32_t(angle) + h;
        if (next > 0x8000) {
            angle = 0;
            w->reach = 0.0f;
        } else {
            angle = uint16_t(next);
        }
    }
    o->pos = DragonflyPosition(task, angle, w->reach);
}

void DragonflyDisplay(Task* task) { DragonflyDraw(task, false); }
void DragonflyDisplay3(Task* task) { DragonflyDraw(task, true); }

void DragonflyDestructor(Task* task) {
    if (task == nullptr || task->velocityWork == nullptr) return;
    FreeTaskWorkSlot(task, &task->velocityWork);
}

CreatureLook CreatureLookNow() {
    CreatureLook look = {};
    look.body = Stg03MeshNode(Stg03Data::CreatureBody);
    look.wings[0] = Stg03MeshNode(Stg03Data::CreatureWing0);
    look.wings[1] = Stg03MeshNode(Stg03Data::CreatureWing1);
    look.texlist = Stg03Texlist(Stg03Data::CreatureTexlist);
    if (look.body != nullptr) look.pivot = {look.body->pos[0], look.body->pos[1], look.body->pos[2]};
    return look;
}

void DrawCreatureBody(const CreatureLook& look) {
    if (look.body != nullptr && look.body->model.get() != nullptr) {
        epDrawModel(static_cast<VxMeshModel*>(look.body->model.get()));
        return;
    }
    // The box centred on the body's origin.
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), 0.0f, -kCreaturePlainHalf, 0.0f);
    DrawCarBox(kCreaturePlainHalf, kCreaturePlainHalf, kCreaturePlainHalf, kCreaturePlainColour, 0xFFFFFFFFu);
    vxPopMatrix();
}

void DrawCreatureWings(const CreatureLook& look, int32_t flap) {
    for (int k = 0; k < 2; ++k) {
        VxObject* wing = look.wings[k];
        if (wing == nullptr || vxPushMatrix() == 0) continue;
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, wing->pos[0], wing->pos[1], wing->pos[2]);
        if (k == 1) vxRotateY(m, 0x8000);
        vxRotateZ(m, k == 0 ? flap : -flap);
        CreatureDrawMesh(wing);
        vxPopMatrix();
    }
}
