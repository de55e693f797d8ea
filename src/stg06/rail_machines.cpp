// Stage 6's rail-side machines: see rail_machines.h.
#include "src/stg06/rail_machines.h"

#include <string>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/player/player_service.h"
#include "src/stagecommon/model_colli.h"
#include "src/stg06/stage_say.h"

namespace {

constexpr const char* kRailMachinesSource = "rail_machines.cpp";
// The land's near flag of an object whose collision model takes part.
constexpr uint16_t kNearLandFlag = 0x100;
constexpr uint32_t kSolidBits = 0x1;
constexpr uint32_t kDrawBits = 0x2400;

// A model tree of the data by name, or null (said once per name and data module).
VxObject* MachineTree(const char* name) {
    VxObject* node = FindStageModelNode(name);
    if (node != nullptr && node->model != nullptr) return node;
    SayOncePerDataModule(std::string("stage 6: no rail-side machine model ") + name + ", a plain box stands in\n");
    return nullptr;
}

VxTexlist* MachineTexlist() {
    auto* list = static_cast<VxTexlist*>(FindStageData(kRailMachineTexlistName));
    return list != nullptr && InsideDataModule(list, sizeof(VxTexlist)) ? list : nullptr;
}

void DrawNode(const VxObject* node) {
    if (node != nullptr && node->model != nullptr) epDrawModel(node->meshModel());
}

// ---- Swinging posts

// One upright capsule of class mask 0x77 (solid for every class).
constexpr CollisionShape Capsule(float x, float y, float radius, float height) {
    return {0, kShapeCapsule, 0x77, 0, 0, {x, y, 0.0f}, radius, height, 0.0f, 0, 0, 0};
}

const CollisionShape kSwingPostLeftShape = Capsule(-23.0f, 16.0f, 8.0f, 14.0f);
const CollisionShape kSwingPostRightShape = Capsule(23.0f, 16.0f, 8.0f, 14.0f);

void SwingPostLoad(Task* task, const char* modelName, const CollisionShape* shape) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    task->display = SwingPostDisplay;
    task->exec = SwingPostExec;
    task->destructor = SwingPostDestructor;
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    if (task->auxWork != nullptr) FreeTaskWorkSlot(task, &task->auxWork);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(MachineTree(modelName));
    task->auxWork = reinterpret_cast<TaskAuxWork*>(MachineTexlist());
    o->spare = uint16_t(crt::FloatToInt(float(crt::rand()) / 32768.0f * 360.0f * kDegreesToAngleF));
    o->nextAction = 0;
    CollisionInit(task, shape, 1, 4);
}

// ---- Turning machines

const CollisionShape kTurnerRightShape = Capsule(24.0f, 24.0f, 10.0f, 24.0f);
const CollisionShape kTurnerLeftShape = Capsule(-24.0f, 24.0f, 10.0f, 24.0f);

bool SkipsRangeCheck(const Task* task) { return task->objectWork->nextAction != 0; }

}  // namespace

// ---- Swinging posts

int32_t SwingPostSwingAngle(uint16_t phase) {
    return crt::FloatToInt(vxSin(phase) * kSwingPostReachDegrees * kDegreesToAngleF);
}

void SwingPostLoadL(Task* task) { SwingPostLoad(task, kSwingPostLeftName, &kSwingPostLeftShape); }
void SwingPostLoadR(Task* task) { SwingPostLoad(task, kSwingPostRightName, &kSwingPostRightShape); }

void SwingPostExec(Task* task) {
    if (CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    if (TimeStopMask == 0) o->spare = uint16_t(o->spare + kSwingPostPhaseStep);
    CollisionRegister(task);
}

void SwingPostDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const auto* tree = reinterpret_cast<const VxObject*>(task->velocityWork);
    if (task->auxWork != nullptr) vxSetTexlist(reinterpret_cast<VxTexlist*>(task->auxWork));
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
    if (o->ang.x != 0) vxRotateX(m, o->ang.x);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (tree == nullptr) {
        vxTranslate(m, 0.0f, 16.0f, 0.0f);
        vxDrawPlainBox3D(4.0f, 16.0f, 4.0f, kRailMachinePlainColour);
        vxPopMatrix();
        return;
    }
    if (tree->ang[1] != 0) vxRotateY(m, tree->ang[1]);
    DrawNode(tree);
    if (const VxObject* part = tree->child.get()) {
        vxTranslate(m, part->pos[0], part->pos[1], part->pos[2]);
        if (part->ang[1] != 0) vxRotateY(m, part->ang[1]);
        const int32_t swing = SwingPostSwingAngle(o->spare);
        if (swing != 0) vxRotateX(m, swing);
        DrawNode(part);
    }
    vxPopMatrix();
}

void SwingPostDestructor(Task* task) {
    if (task == nullptr) return;
    task->velocityWork = nullptr;
    task->auxWork = nullptr;
}

// ---- Turning machines

RailMachineWork* RailMachineWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<RailMachineWork*>(task->velocityWork) : nullptr;
}

int32_t SpinnerPartsStep(float scaleX) { return crt::FloatToInt(scaleX * kDegreesToAngleF); }

void SpinnerPartsInit(const VxObject* collision, Task* task, VxTexlist* texlist, VxObject* drawModel,
                      const CollisionShape* shape) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (!SkipsRangeCheck(task) && CheckRangeOutDefault(task) != 0) return;
    auto* w = static_cast<RailMachineWork*>(CallocTagged(1, sizeof(RailMachineWork), kRailMachinesSource, __LINE__));
    if (w == nullptr) return;
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    w->texlist = texlist;
    w->drawModel = drawModel;
    // The plain box stands in for a missing model, so the display is always set.
    task->display = SpinnerPartsDisplay;
    task->exec = SpinnerPartsExec;
    task->destructor = SpinnerPartsDestructor;
    if (collision != nullptr && collision->model != nullptr) {
        ModelColliPlaceCopy(task, collision, &w->copy, w->centre);
        const uint32_t attribute =
            ModelColliSizeAttribute(LandModelRadius(collision) + kRailMachineNearMargin, kSolidBits);
        // A full list leaves the wheel drawn but not solid.
        w->entered = AddDynamicCollision(attribute, task, &w->copy) == 0 ? 1 : 0;
    }
    if (shape != nullptr) CollisionInit(task, shape, 1, 4);
}

void SpinnerPartsExec(Task* task) {
    if (!SkipsRangeCheck(task) && CheckRangeOutDefault(task) != 0) return;
    ObjectWork* o = task->objectWork;
    RailMachineWork* w = RailMachineWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    if (w->copy.model != nullptr) {
        const VxVector centre = {w->centre[0], w->centre[1], w->centre[2]};
        if (IsPlayerNearPoint(&centre, LandModelRadius(&w->copy) + kRailMachineNearMargin) != 0)
            o->flags = uint16_t(o->flags | kNearLandFlag);
        else o->flags = uint16_t(o->flags & ~kNearLandFlag);
    }
    if (o->collision != nullptr) CollisionRegister(task);
    if (TimeStopMask == 0) o->spare = uint16_t(uint32_t(o->spare) + uint32_t(SpinnerPartsStep(o->scale.x)));
}

void SpinnerPartsDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const RailMachineWork* w = RailMachineWorkOf(task);
    if (o == nullptr || w == nullptr) return;
    VxDrawFlags |= kDrawBits;
    if (w->texlist != nullptr) vxSetTexlist(w->texlist);
    if (vxPushMatrix() != 0) {
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
        if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
        if (o->ang.y != 0) vxRotateY(m, o->ang.y);
        if (o->ang.x != 0) vxRotateX(m, o->ang.x);
        const VxObject* tree = w->drawModel;
        if (tree == nullptr) {
            vxTranslate(m, 0.0f, 20.0f, 0.0f);
            vxDrawPlainBox3D(10.0f, 20.0f, 10.0f, kRailMachinePlainColour);
        } else {
            DrawNode(tree);
            const uint32_t spin = o->spare;
            int32_t guard = 0;
            for (const VxObject* node = tree->child.get(); node != nullptr && guard < kVxTreeMaxDepth;
                 node = node->sibling.get(), ++guard) {
                if (vxPushMatrix() == 0) break;
                VxMatrix* p = vxCurrentMatrix();
                vxTranslate(p, node->pos[0], node->pos[1], node->pos[2]);
                if (spin != 0) vxRotateX(p, int32_t(spin));
                if (node->ang[1] != 0) vxRotateY(p, node->ang[1]);
                DrawNode(node);
                vxPopMatrix();
            }
        }
        vxPopMatrix();
    }
    VxDrawFlags &= ~kDrawBits;
}

void SpinnerPartsDestructor(Task* task) {
    RailMachineWork* w = RailMachineWorkOf(task);
    if (w == nullptr) return;
    if (w->entered != 0) RemoveDynamicCollision(task, &w->copy);
    w->entered = 0;
    FreeTaskWorkSlot(task, &task->velocityWork);
}

void RailTurnerLoadR(Task* task) {
    SpinnerPartsInit(nullptr, task, MachineTexlist(), MachineTree(kRailTurnerRightName), &kTurnerRightShape);
}

void RailTurnerLoadL(Task* task) {
    SpinnerPartsInit(nullptr, task, MachineTexlist(), MachineTree(kRailTurnerLeftName), &kTurnerLeftShape);
}

void WheelMachineLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const VxObject* collision = FindStageModelNode(kWheelCollisionName);
    if (collision == nullptr || collision->model == nullptr ||
        !InsideDataModule(collision->model.get(), sizeof(LandCollisionModel))) {
        SayOncePerDataModule(std::string("stage 6: no wheel collision object ") + kWheelCollisionName +
                             ", the wheel is not solid\n");
        collision = nullptr;
    }
    // The wheel's shape lies along its axle at the collision model's centre.
    CollisionShape shape = {0, kShapeTiltedCylinder, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 30.0f, 3.0f, 0.0f, 0, 0, 0x4000};
    if (collision != nullptr) {
        // In the object's own frame: the node's offset plus the model's centre
        // (both turn with the placement).
        const LandCollisionModel* model = LandModelOf(collision);
        shape.centre = {collision->pos[0] + model->centre.x, collision->pos[1] + model->centre.y,
                        collision->pos[2] + model->centre.z};
    }
    SpinnerPartsInit(collision, task, MachineTexlist(), MachineTree(kWheelModelName), &shape);
}
